/*
 * Builds the starting values for a simulated radar level transmitter: a fixed table of identity,
 * calibration, measured and safety parameters, then one value per linearisation table point. The
 * point variables are found by building the two table arrays through the reference host, so their
 * names come from the device description. Levels are spread evenly from zero to the full
 * calibration span and volumes from zero to the full table volume.
 */
#include "host/sim/defaults.h"

#include <algorithm>

#include "ddc/item_names.h"
#include "host/sim/device_variables.h"

namespace ddc::sim {

namespace {

// These two constants set the top of the linearisation table: the last point gets exactly these
// values.
constexpr double kSpan = 8.0;              // m, full calibration
constexpr double kFullTableVolume = 100.0;  // %, the customer unit

const std::vector<Default>& ParameterDefaults() {
  // Built once on first call and then shared, so callers copy it before adding to it.
  static const std::vector<Default> defaults = {
      // HART identity and communication
      {names::request_preambles, 5},
      {names::universal_revision, 5},
      {names::transmitter_revision, 1},
      {names::software_revision, 2},
      {names::hardware_revision, 1},
      {names::physical_signaling_code, 0},  // Bell 202 current
      {names::device_flags, 0},
      {kDeviceId, 0x00A51C},
      {names::polling_address, 0},
      {names::response_preambles, 5},
      {names::burst_command_number, 1},
      {names::burst_mode_select, 0},
      {names::write_protect, 0},
      {names::private_label_distributor, 250},  // not used
      {names::final_assembly_number, 531002},
      {names::tag, "LT-101"},
      {names::descriptor, "RADAR LEVEL"},
      {names::message, "SIMULATED TRANSMITTER"},
      {names::date, "2024-03-15"},
      // access: locked, standard overspill protection
      {names::parOperationCode, 0},
      {names::parOperationMode, 0},
      // tank and calibration
      {names::parDistanceUnit, 45},  // m
      {names::parTankShape, 0},      // dome ceiling
      {names::parDielectricConstant, 3},
      {names::parProcessCondition, 0},
      {names::parEmptyCalibration, 10.0},
      {names::parFullCalibration, kSpan},
      {names::parBlockingDistance, 0.3},
      {names::parLevelWithinSafetyDist, 0.5},
      {names::parOutputDamping, 5.0},
      {names::parCommAddress, 0},
      {names::parPreambles, 5},
      // measured values
      {names::parMeasuredDistance, 4.0},
      {names::parMeasuredDistanceKRX, 4.0},
      {names::parMeasuredLevel, 6.0},
      {names::parMeasuredValue, 75.0},
      {names::percent_range, 75.0},
      {names::parCurrentOutput, 16.0},
      {names::parEchoQuality, 42},
      {names::parActualError, 0},
      {names::parLastError, 0},
      // linearisation: level in the customer unit %, linear, table kept as 32 points
      {names::parLevelUllageMode, 0},
      {names::parLinearisation, 0},
      {names::parCustomerUnit, 57},  // %
      {names::parMaxVolume, kFullTableVolume},
      {names::parTableNumber, 1},
      // safety
      {names::parOutputOnAlarm, 0},  // MAX 110% 22mA
      {names::parOutputAtError, 22.0},
      {names::parReactionLostEcho, 0},
      {names::parDelayTimeOnLostEcho, 60},
      {names::parInSafetyDistance, 0},
      {names::parAcknowledgeAlarm, 0},
      // the primary variable's sensor and range as the universal commands report them
      {names::output_transfer_function, 0},
      {names::sensor_upper_limit, 20.0},
      {names::sensor_lower_limit, 0.0},
      {names::sensor_minimum_span, 0.1},
      {names::sensor_serial_number, 42305},
      {names::dummy_float, 0.0},
  };
  return defaults;
}

// The variables of one table array, in index order.
std::vector<std::string> TablePoints(refhost::ReferenceHost& description, const std::string& array) {
  std::vector<std::string> names;
  const auto elements = description.BuildArray(array)->Elements();
  // An array without elements yields an empty list, which leaves the table without point defaults.
  if (!elements) return names;
  for (const auto& element : *elements)
    if (element->Item()) names.push_back(element->Item()->Name());
  return names;
}

}  // namespace

std::vector<Default> RadarTransmitterDefaults(refhost::ReferenceHost& description) {
  // A copy, so adding the table points never changes the shared static list.
  auto defaults = ParameterDefaults();
  const auto levels = TablePoints(description, names::XValue_00_00);
  const auto volumes = TablePoints(description, names::YValue_00_00);
  // Clamping the count to at least 2 keeps the divisor at 1 or more. With 32 points it is 31, so
  // point 31 gets 8.0 m and 100 %. With one point it is 1, and that point gets 0.
  const auto last = static_cast<double>(std::max<std::size_t>(levels.size(), 2) - 1);
  // Points are paired by index only up to the shorter list, so any extra levels or volumes get no
  // default.
  for (std::size_t n = 0; n < levels.size() && n < volumes.size(); ++n) {
    defaults.push_back({levels[n], kSpan * static_cast<double>(n) / last});
    defaults.push_back({volumes[n], kFullTableVolume * static_cast<double>(n) / last});
  }
  return defaults;
}

}  // namespace ddc::sim
