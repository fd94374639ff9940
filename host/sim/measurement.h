#pragma once
// How the simulated transmitter measures, as a radar level transmitter does. From the surface's
// level it takes the distance the antenna sees (empty calibration - level), damps it, and shows
// from the damped distance:
//   level    = empty calibration - distance
//   percent  = level / full calibration (the span above the empty point) * 100
//   value    = the level linearised (linear to the max. scale, a horizontal cylinder, or the
//              32-point table while it is on), or the level or ullage in the distance unit, by
//              the level/ullage mode
//   current  = 4 + 16 mA * percent / 100; the alarm current (output on alarm) outside 0..100 %
// Damping: the distance follows a step as 1 - e^(-t/damping). The echo is lost while the surface
// is nearer than the blocking distance: the values hold, error E641 stands, and once the lost-echo
// delay has passed the current goes by the lost-echo reaction (alarm, hold, or a ramp in %/min).
// Simulation (parSimulation) puts its value in place of what was measured: the simulated level
// (and the distance, percent, measured value and current that follow from it), the measured value
// alone, or the loop current alone; the measurement goes on beneath and shows again once it is off.
// Lengths are kept in metres here and shown in the device's distance unit.

#include <chrono>
#include <optional>

#include "host/reference_host.h"

namespace ddc::sim {

using Seconds = std::chrono::duration<double>;

class Measurement {
 public:
  // Measures at `now` a surface `level` metres above the empty calibration point, into the
  // device's memory; the loop current only while it is not fixed.
  void Update(refhost::ReferenceHost& memory, Seconds now, double level, bool current_fixed);

 private:
  void Damp(double distance, Seconds now, double damping);
  void Show(refhost::ReferenceHost& memory, double raw_distance, bool current_fixed);
  void LoseEcho(refhost::ReferenceHost& memory, Seconds now, bool current_fixed);

  std::optional<double> damped_;  // m
  std::optional<Seconds> last_;
  std::optional<Seconds> lost_since_;
  double percent_when_lost_ = 0;
};

}  // namespace ddc::sim
