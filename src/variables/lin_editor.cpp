#include <array>
#include <string>

#include "variables/catalogue.h"

namespace ddc::variables {

namespace {

inline constexpr int kTablePoints = 32;

// "<prefix>0" .. "<prefix>31": one name per point of the linearisation editor's table.
std::array<std::string, kTablePoints> PointNames(const std::string& prefix) {
  std::array<std::string, kTablePoints> names;
  for (int i = 0; i < kTablePoints; ++i) names[i] = prefix + std::to_string(i);
  return names;
}

}  // namespace

// Manual levels, then volumes, of the 32 table points (positions 232 to 295).
const std::vector<VariableEntry>& LinEditorVariables() {
  static const auto levels = PointNames("LEInputLevelManual_1_");
  static const auto volumes = PointNames("LE_InputVolume_1_");
  static const std::vector<VariableEntry> entries = [] {
    std::vector<VariableEntry> out;
    for (const auto& name : levels) out.push_back({name, {}});
    for (const auto& name : volumes) out.push_back({name, {}});
    return out;
  }();
  return entries;
}

}  // namespace ddc::variables
