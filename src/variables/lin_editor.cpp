/*
 * Builds the editor's table-point variables: for each of device::kTablePoints points, one level
 * and one volume variable, named by their prefixes plus the point number counted from 0. All
 * levels come first, then all volumes, so point n's volume sits kTablePoints entries after its
 * level.
 */
#include <string>

#include "ddc/device_layout.h"
#include "ddc/item_names.h"
#include "variables/catalogue.h"

namespace ddc::variables {

namespace {

// One point of the linearisation editor's table: its level, then its volume.
struct PointNames {
  std::string level;
  std::string volume;
};

Definition level_point(int n) {
  return {always_valid(), classes({kHostOnlyClass}), label("X-Value " + std::to_string(n)), real(), display("8.3f"),
          edit("8.3f"), min(0), max(100000)};
}

Definition volume_point(int n) {
  return {always_valid(), classes({kHostOnlyClass}), label("Y-Value " + std::to_string(n)), real(), min(-999999),
          max(999999)};
}

}  // namespace

// Manual levels, then volumes, of the 32 table points (positions 232 to 295).
const std::vector<VariableEntry>& LinEditorVariables() {
  static const auto names = [] {
    std::vector<PointNames> out;
    for (int n = 0; n < device::kTablePoints; ++n)
      out.push_back({names::kLevelPointPrefix + std::to_string(n), names::kVolumePointPrefix + std::to_string(n)});
    return out;
  }();
  // Level labels run from X-Value 0 upwards. Levels are limited to 0 to 100000 with an 8.3f
  // format; volumes are limited to ±999999 and have no format.
  static const std::vector<VariableEntry> entries = [] {
    std::vector<VariableEntry> out;
    for (int n = 0; n < device::kTablePoints; ++n) out.push_back({names[n].level, level_point(n)});
    for (int n = 0; n < device::kTablePoints; ++n) out.push_back({names[n].volume, volume_point(n)});
    return out;
  }();
  return entries;
}

}  // namespace ddc::variables
