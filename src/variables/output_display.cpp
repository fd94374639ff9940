#include "variables/access.h"
#include "variables/catalogue.h"

namespace ddc::variables {

// Offset, output, communication, simulation and local display (positions 102 to 117).
const std::vector<VariableEntry>& OutputDisplayCommunication() {
  static const std::vector<VariableEntry> entries = {
      {"parOffsetOfMeasuredDist", {}},
      {"parOutputDamping", {}},
      {"parBlockingDistance", {}},
      {"parCommAddress", {}},
      {"parPreambles", {}},
      {"parThresholdMainValue", {}},
      {"parFixedCurrentOutput", {}},
      {"parFixedCurrentValue", {}},
      {"parSimulation", {}},
      {"parSimulationValueLevel", {}},
      {"parSimulationValueVolume", {}},
      {"parSimulationValueCurrent", {}},
      {"parCurrentOutput", {}},
      {"parLanguage", {}},
      {"parBackToHome", {}},
      {"parSeparationCharacter", {}},
  };
  return entries;
}

// Operating values, identification and download mode (positions 207 to 217).
const std::vector<VariableEntry>& OperatingValuesAndIdentification() {
  static const std::vector<VariableEntry> entries = {
      {"parClearLastError", {}},
      {"parReset", {}},
      {"parMeasuredDistance", {}},
      {"parMeasuredLevel", {}},
      {"parApplicationParameter", {}},
      {"parCustodyMode", {}},
      {"parTagNumber", {}},
      {"parProtSoftVersionString", {}},
      {"parSoftCostodyVersion", {}},
      {"parSerialNumber", {}},
      {"parDownloadMode", {}},
  };
  return entries;
}

}  // namespace ddc::variables
