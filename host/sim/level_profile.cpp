/*
 * Reads a still level or a fill-and-drain profile from text and gives the profile's level at a
 * time. Parsing is strict: the shape must be "sine" or "ramp", followed by a colon and exactly
 * three finite numbers, with MIN at most MAX and a positive PERIOD. Any other text throws
 * std::invalid_argument naming the accepted form.
 */
#include "host/sim/level_profile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>

namespace ddc::sim {

namespace {

constexpr std::string_view kProfileForm = "sine:MIN,MAX,PERIOD or ramp:MIN,MAX,PERIOD";

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters, out-of-range numbers, infinities and NaN give nothing, so "5m" or "inf"
  // are refused.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The numbers of "A,B,C", or nothing when it is not three of them.
std::optional<std::array<double, 3>> Three(std::string_view text) {
  std::array<double, 3> numbers{};
  for (std::size_t n = 0; n < numbers.size(); ++n) {
    // The first two numbers end at a comma and the last at the end, so "1,2,3,4" fails because the
    // last part "3,4" is no number.
    const auto comma = n + 1 < numbers.size() ? text.find(',') : text.size();
    if (comma == std::string_view::npos) return std::nullopt;
    const auto number = Number(text.substr(0, comma));
    if (!number) return std::nullopt;
    numbers[n] = *number;
    // The min keeps remove_prefix inside the text once the last number has used it all.
    text.remove_prefix(std::min(comma + 1, text.size()));
  }
  return numbers;
}

}  // namespace

double LevelProfile::At(double seconds) const {
  // With period 60 s, 90 s gives phase 0.5: the sine gives (1 - cos π)/2 = 1 and the ramp 1 - |0|
  // = 1, so both are at max.
  const double phase = std::fmod(seconds / period, 1.0);
  const double filled = shape == Shape::kSine ? (1 - std::cos(2 * std::numbers::pi * phase)) / 2
                                              : 1 - std::abs(2 * phase - 1);
  return min + (max - min) * filled;
}

LevelProfile ParseLevelProfile(std::string_view text) {
  const auto refused = [&] {
    return std::invalid_argument("level profile \"" + std::string(text) + "\" is none of " + std::string(kProfileForm) +
                                 " (metres, metres, seconds; MIN at most MAX, PERIOD above 0)");
  };
  LevelProfile profile;
  const auto colon = text.find(':');
  const auto shape = text.substr(0, colon);
  // With no colon, substr takes the whole text, but the text is refused before any number is read.
  if (colon == std::string_view::npos || (shape != "sine" && shape != "ramp")) throw refused();
  profile.shape = shape == "sine" ? LevelProfile::Shape::kSine : LevelProfile::Shape::kRamp;
  const auto numbers = Three(text.substr(colon + 1));
  // Equal MIN and MAX are accepted and give a still level.
  if (!numbers || (*numbers)[0] > (*numbers)[1] || (*numbers)[2] <= 0) throw refused();
  profile.min = (*numbers)[0];
  profile.max = (*numbers)[1];
  profile.period = (*numbers)[2];
  return profile;
}

double ParseLevel(std::string_view text) {
  if (const auto level = Number(text)) return *level;
  throw std::invalid_argument("level \"" + std::string(text) + "\" is no number of metres");
}

}  // namespace ddc::sim
