#include "variables/access.h"
#include "variables/catalogue.h"

namespace ddc::variables {

// Dip table, linearisation and mapping (positions 81 to 101).
const std::vector<VariableEntry>& LinearisationDipTableMapping() {
  static const std::vector<VariableEntry> entries = {
      {"parDipTableMode", {}},
      {"parMeasuredDistanceKRX", {}},
      {"parDipValue", {}},
      {"parDipTableHandling", {}},
      {"parDipTableState", {}},
      {"parFreeDipTablePoints", {}},
      {"parLevelUllageMode", {}},
      {"parLinearisation", {}},
      {"parCustomerUnit", {}},
      {"parTableNumber", {}},
      {"parInputLevelHalfAuto", {}},
      {"parInputLevelManual", {}},
      {"parInputVolume", {}},
      {"parMaxVolume", {}},
      {"parCylinderVessel", {}},
      {"parCheckDistance", {}},
      {"parSuppressionDistance", {}},
      {"parStartMappingRecord", {}},
      {"parPresMapRange", {}},
      {"parCustTankMap", {}},
      {"parEchoQuality", {}},
  };
  return entries;
}

}  // namespace ddc::variables
