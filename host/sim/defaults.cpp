#include "host/sim/defaults.h"

#include <algorithm>

#include "host/sim/device_variables.h"

namespace ddc::sim {

namespace {

constexpr double kSpan = 8.0;              // m, full calibration
constexpr double kFullTableVolume = 100.0;  // %, the customer unit

const std::vector<Default>& ParameterDefaults() {
  static const std::vector<Default> defaults = {
      // HART identity and communication
      {"request_preambles", 5},
      {"universal_revision", 5},
      {"transmitter_revision", 1},
      {"software_revision", 2},
      {"hardware_revision", 1},
      {"physical_signaling_code", 0},  // Bell 202 current
      {"device_flags", 0},
      {kDeviceId, 0x00A51C},
      {kPollingAddress, 0},
      {kResponsePreambles, 5},
      {"burst_command_number", 1},
      {"burst_mode_select", 0},
      {"write_protect", 0},
      {"private_label_distributor", 250},  // not used
      {"final_assembly_number", 531002},
      {"tag", "LT-101"},
      {"descriptor", "RADAR LEVEL"},
      {"message", "SIMULATED TRANSMITTER"},
      {"date", "2024-03-15"},
      // access: locked, standard overspill protection
      {kOperationCode, 0},
      {"parOperationMode", 0},
      // tank and calibration
      {"parDistanceUnit", 45},  // m
      {"parTankShape", 0},      // dome ceiling
      {"parDielectricConstant", 3},
      {"parProcessCondition", 0},
      {"parEmptyCalibration", 10.0},
      {"parFullCalibration", kSpan},
      {"parBlockingDistance", 0.3},
      {"parLevelWithinSafetyDist", 0.5},
      {"parOutputDamping", 5.0},
      {"parCommAddress", 0},
      {"parPreambles", 5},
      // measured values
      {"parMeasuredDistance", 4.0},
      {"parMeasuredDistanceKRX", 4.0},
      {"parMeasuredLevel", 6.0},
      {"parMeasuredValue", 75.0},
      {"percent_range", 75.0},
      {"parCurrentOutput", 16.0},
      {"parEchoQuality", 42},
      {"parActualError", 0},
      {"parLastError", 0},
      // linearisation: level in the customer unit %, linear, table kept as 32 points
      {"parLevelUllageMode", 0},
      {"parLinearisation", 0},
      {"parCustomerUnit", 57},  // %
      {"parMaxVolume", kFullTableVolume},
      {"parTableNumber", 1},
      // safety
      {"parOutputOnAlarm", 0},  // MAX 110% 22mA
      {"parOutputAtError", 22.0},
      {"parReactionLostEcho", 0},
      {"parDelayTimeOnLostEcho", 60},
      {"parInSafetyDistance", 0},
      {"parAcknowledgeAlarm", 0},
      // the primary variable's sensor and range as the universal commands report them
      {"output_transfer_function", 0},
      {"sensor_upper_limit", 20.0},
      {"sensor_lower_limit", 0.0},
      {"sensor_minimum_span", 0.1},
      {"sensor_serial_number", 42305},
      {"dummy_float", 0.0},
  };
  return defaults;
}

// The variables of one table array, in index order.
std::vector<std::string> TablePoints(refhost::ReferenceHost& description, const std::string& array) {
  std::vector<std::string> names;
  const auto elements = description.BuildArray(array)->Elements();
  if (!elements) return names;
  for (const auto& element : *elements)
    if (element->Item()) names.push_back(element->Item()->Name());
  return names;
}

}  // namespace

std::vector<Default> RadarTransmitterDefaults(refhost::ReferenceHost& description) {
  auto defaults = ParameterDefaults();
  const auto levels = TablePoints(description, "XValue_00_00");
  const auto volumes = TablePoints(description, "YValue_00_00");
  const auto last = static_cast<double>(std::max<std::size_t>(levels.size(), 2) - 1);
  for (std::size_t n = 0; n < levels.size() && n < volumes.size(); ++n) {
    defaults.push_back({levels[n], kSpan * static_cast<double>(n) / last});
    defaults.push_back({volumes[n], kFullTableVolume * static_cast<double>(n) / last});
  }
  return defaults;
}

}  // namespace ddc::sim
