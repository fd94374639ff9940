#include "variables/catalogue.h"
#include "variables/table_points.h"

namespace ddc::variables {

namespace {

PointNames NumberedNames(const std::string& prefix) {
  PointNames names;
  for (int i = 0; i < kTablePoints; ++i) names[i] = prefix + std::to_string(i);
  return names;
}

}  // namespace

const PointNames& LevelPointNames() {
  static const auto names = NumberedNames("LEInputLevelManual_1_");
  return names;
}

const PointNames& VolumePointNames() {
  static const auto names = NumberedNames("LE_InputVolume_1_");
  return names;
}

// Manual levels, then volumes, of the 32 table points (positions 232 to 295).
const std::vector<VariableEntry>& LinEditorVariables() {
  static const std::vector<VariableEntry> entries = [] {
    std::vector<VariableEntry> out;
    for (const auto& name : LevelPointNames()) out.push_back({name, {}});
    for (const auto& name : VolumePointNames()) out.push_back({name, {}});
    return out;
  }();
  return entries;
}

}  // namespace ddc::variables
