#include "host/sim/measurement.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ddc/item_names.h"
#include "host/hart/values.h"
#include "host/sim/lengths.h"

namespace ddc::sim {

namespace {

constexpr double kLowestCurrent = 4.0;  // mA at 0 %
constexpr double kCurrentSpan = 16.0;   // mA from 0 to 100 %
constexpr double kFullPercent = 100.0;
constexpr double kSecondsPerMinute = 60.0;
constexpr std::int64_t kErrorNoEcho = 641;  // "no usable echo", the device's own error code

// parOutputOnAlarm
constexpr std::int64_t kAlarmMax = 0;   // 22 mA
constexpr std::int64_t kAlarmMin = 1;   // 3.6 mA
constexpr std::int64_t kAlarmUser = 253;  // parOutputAtError
constexpr double kAlarmMaxCurrent = 22.0;
constexpr double kAlarmMinCurrent = 3.6;
// parReactionLostEcho
constexpr std::int64_t kLostEchoAlarm = 0;
constexpr std::int64_t kLostEchoRamp = 2;
// parLinearisation
constexpr std::int64_t kTableOn = 4;
constexpr std::int64_t kHorizontalCylinder = 245;
// parSimulation (0: off)
constexpr std::int64_t kSimulatedLevel = 1;
constexpr std::int64_t kSimulatedVolume = 2;
constexpr std::int64_t kSimulatedCurrent = 3;
// parLevelUllageMode: 0 level CU, 1 level DU, 2 ullage CU, 3 ullage DU
constexpr std::int64_t kInDistanceUnit = 1;  // bit 0: shown in the distance unit
constexpr std::int64_t kUllage = 2;          // bit 1: the empty part above the level

double Real(refhost::ReferenceHost& memory, const std::string& name) {
  return hart::RealOf(memory.Value(name)).value_or(0);
}

std::int64_t Whole(refhost::ReferenceHost& memory, const std::string& name) {
  return hart::WholeOf(memory.Value(name)).value_or(0);
}

double Current(double percent) { return kLowestCurrent + kCurrentSpan * percent / kFullPercent; }

// The current output on alarm; nothing while it holds the last one.
std::optional<double> AlarmCurrent(refhost::ReferenceHost& memory) {
  switch (Whole(memory, names::parOutputOnAlarm)) {
    case kAlarmMax: return kAlarmMaxCurrent;
    case kAlarmMin: return kAlarmMinCurrent;
    case kAlarmUser: return Real(memory, names::parOutputAtError);
    default: return std::nullopt;
  }
}

std::vector<std::string> Points(refhost::ReferenceHost& memory, const std::string& array) {
  std::vector<std::string> names;
  if (const auto elements = memory.BuildArray(array)->Elements())
    for (const auto& element : *elements)
      if (element->Item()) names.push_back(element->Item()->Name());
  return names;
}

// The table's volume at a level: straight between its points, whose levels rise from point 0 on
// (the rest of the table is unused); the end volumes beyond them.
double FromTable(refhost::ReferenceHost& memory, double level) {
  const auto levels = Points(memory, names::XValue_00_00);
  const auto volumes = Points(memory, names::YValue_00_00);
  const auto count = std::min(levels.size(), volumes.size());
  if (count == 0) return 0;
  double x0 = Real(memory, levels[0]);
  double y0 = Real(memory, volumes[0]);
  if (level <= x0) return y0;
  for (std::size_t n = 1; n < count; ++n) {
    const double x1 = Real(memory, levels[n]);
    const double y1 = Real(memory, volumes[n]);
    if (!(x1 > x0)) break;
    if (level <= x1) return y0 + (y1 - y0) * (level - x0) / (x1 - x0);
    x0 = x1;
    y0 = y1;
  }
  return y0;
}

// The filled part of a horizontal cylinder's cross-section at a level.
double CylinderFraction(double level, double diameter) {
  if (diameter <= 0) return 0;
  const double r = diameter / 2;
  const double h = std::clamp(level, 0.0, diameter);
  const double segment = r * r * std::acos((r - h) / r) - (r - h) * std::sqrt(2 * r * h - h * h);
  return segment / (std::numbers::pi * r * r);
}

// The volume at a level in the distance unit, in the customer unit.
double Linearised(refhost::ReferenceHost& memory, double level) {
  switch (Whole(memory, names::parLinearisation)) {
    case kTableOn: return FromTable(memory, level);
    case kHorizontalCylinder:
      return Real(memory, names::parMaxVolume) * CylinderFraction(level, Real(memory, names::parCylinderVessel));
    default: {
      const double span = Real(memory, names::parFullCalibration);
      return span > 0 ? Real(memory, names::parMaxVolume) * level / span : 0;
    }
  }
}

// The measured value at a level in the distance unit, by the level/ullage mode.
double MeasuredValue(refhost::ReferenceHost& memory, double level) {
  const auto mode = Whole(memory, names::parLevelUllageMode);
  const double full = Real(memory, names::parFullCalibration);
  if (mode & kInDistanceUnit) return mode & kUllage ? full - level : level;
  return mode & kUllage ? Linearised(memory, full) - Linearised(memory, level) : Linearised(memory, level);
}

void ReportEcho(refhost::ReferenceHost& memory, bool echo) {
  if (echo) {
    if (Whole(memory, names::parActualError) == kErrorNoEcho) memory.SetValue(names::parActualError, 0);
    return;
  }
  memory.SetValue(names::parActualError, kErrorNoEcho);
  memory.SetValue(names::parLastError, kErrorNoEcho);
}

// A level in the distance unit as measured: the distance to it, its percent, the measured value
// and, unless it is fixed, the loop current.
void ShowLevel(refhost::ReferenceHost& memory, double level, bool current_fixed) {
  const double full = Real(memory, names::parFullCalibration);
  const double percent = full > 0 ? level / full * kFullPercent : 0;
  memory.SetValue(names::parMeasuredDistance, Real(memory, names::parEmptyCalibration) - level);
  memory.SetValue(names::parMeasuredLevel, level);
  memory.SetValue(names::percent_range, percent);
  memory.SetValue(names::parMeasuredValue, MeasuredValue(memory, level));
  if (current_fixed) return;
  const bool in_range = percent >= 0 && percent <= kFullPercent;
  const auto current = in_range ? std::optional(Current(percent)) : AlarmCurrent(memory);
  if (current) memory.SetValue(names::parCurrentOutput, *current);
}

// While the device simulates, the simulated value takes the place of what it measured: a level
// and all that follows from it, the measured value alone, or the loop current alone (unless
// fixed). The measurement goes on beneath, so it shows again once the simulation is off.
void Simulate(refhost::ReferenceHost& memory, bool current_fixed) {
  switch (Whole(memory, names::parSimulation)) {
    case kSimulatedLevel: ShowLevel(memory, Real(memory, names::parSimulationValueLevel), current_fixed); return;
    case kSimulatedVolume:
      memory.SetValue(names::parMeasuredValue, Real(memory, names::parSimulationValueVolume));
      return;
    case kSimulatedCurrent:
      if (!current_fixed) memory.SetValue(names::parCurrentOutput, Real(memory, names::parSimulationValueCurrent));
      return;
    default: return;
  }
}

}  // namespace

void Measurement::Update(refhost::ReferenceHost& memory, Seconds now, double level, bool current_fixed) {
  const double metres = MetresPerDistanceUnit(memory);
  const double distance = Real(memory, names::parEmptyCalibration) * metres - level;
  const bool echo = distance >= Real(memory, names::parBlockingDistance) * metres;
  ReportEcho(memory, echo);
  if (echo) {
    lost_since_.reset();
    Damp(distance, now, Real(memory, names::parOutputDamping));
    Show(memory, distance, current_fixed);
  } else {
    LoseEcho(memory, now, current_fixed);
  }
  Simulate(memory, current_fixed);
  last_ = now;
}

void Measurement::Damp(double distance, Seconds now, double damping) {
  if (!damped_ || !last_ || damping <= 0) {
    damped_ = distance;
    return;
  }
  const double elapsed = std::max(0.0, (now - *last_).count());
  *damped_ += (distance - *damped_) * (1 - std::exp(-elapsed / damping));
}

void Measurement::Show(refhost::ReferenceHost& memory, double raw_distance, bool current_fixed) {
  const double metres = MetresPerDistanceUnit(memory);
  // The uncorrected distance, unless a dip-table point is being entered in its place.
  if (!memory.BuildVariable(names::parMeasuredDistanceKRX)->Handling(host::kHandlingWrite))
    memory.SetValue(names::parMeasuredDistanceKRX, raw_distance / metres);
  ShowLevel(memory, Real(memory, names::parEmptyCalibration) - *damped_ / metres, current_fixed);
}

void Measurement::LoseEcho(refhost::ReferenceHost& memory, Seconds now, bool current_fixed) {
  if (!lost_since_) {
    lost_since_ = now;
    percent_when_lost_ = Real(memory, names::percent_range);
  }
  const double delay = Real(memory, names::parDelayTimeOnLostEcho);
  const double reacting = (now - *lost_since_).count() - delay;
  if (current_fixed || reacting < 0) return;
  switch (Whole(memory, names::parReactionLostEcho)) {
    case kLostEchoAlarm:
      if (const auto current = AlarmCurrent(memory)) memory.SetValue(names::parCurrentOutput, *current);
      return;
    case kLostEchoRamp: {
      const double rate = Real(memory, names::parRampInPercentPerMin);
      const double percent =
          std::clamp(percent_when_lost_ + rate * reacting / kSecondsPerMinute, 0.0, kFullPercent);
      memory.SetValue(names::percent_range, percent);
      memory.SetValue(names::parCurrentOutput, Current(percent));
      return;
    }
    default: return;  // hold
  }
}

}  // namespace ddc::sim
