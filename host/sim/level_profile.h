#pragma once
// The surface the simulated transmitter measures: a level in metres above its empty calibration
// point, still or moving by a fill and drain profile.

#include <string_view>

namespace ddc::sim {

struct LevelProfile {
  enum class Shape { kSine, kRamp };
  Shape shape = Shape::kSine;
  double min = 0;     // m
  double max = 0;     // m
  double period = 1;  // s, one fill and one drain

  // The level `seconds` after the start: it starts at min, is at max after half a period and back
  // at min after a whole one. A sine moves smoothly; a ramp fills and drains at a constant rate.
  double At(double seconds) const;
};

// "sine:MIN,MAX,PERIOD" or "ramp:MIN,MAX,PERIOD" (metres, metres, seconds): MIN at most MAX,
// PERIOD above 0. std::invalid_argument for any other text.
LevelProfile ParseLevelProfile(std::string_view text);
// A level in metres, a finite number; std::invalid_argument for any other text.
double ParseLevel(std::string_view text);

}  // namespace ddc::sim
