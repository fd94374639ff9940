#include "variables/access.h"
#include "variables/catalogue.h"

namespace ddc::variables {

// Basic setup, mounting calibration and safety settings (positions 62 to 80).
const std::vector<VariableEntry>& BasicSetupAndSafety() {
  static const std::vector<VariableEntry> entries = {
      {"parTankShape", {}},
      {"parOperationMode", {}},
      {"parDielectricConstant", {}},
      {"parProcessCondition", {}},
      {"parEmptyCalibration", {}},
      {"parDistanceUnit", {}},
      {"parFullCalibration", {}},
      {"parTubeDiameter", {}},
      {"parOutputOnAlarm", {}},
      {"parOutputAtError", {}},
      {"parReactionLostEcho", {}},
      {"parRampInPercentPerMin", {}},
      {"parDelayTimeOnLostEcho", {}},
      {"parLevelWithinSafetyDist", {}},
      {"parInSafetyDistance", {}},
      {"parAcknowledgeAlarm", {}},
      {"parTankGauging", {}},
      {"parAutoCorrection", {}},
      {"parPipeDiameterCorrection", {}},
  };
  return entries;
}

}  // namespace ddc::variables
