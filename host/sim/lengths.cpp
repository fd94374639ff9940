/*
 * Keeps each length at the same distance when the distance unit changes. LengthScales records, per
 * variable, the metres in its shown unit: first from constant unit texts, then from the distance
 * unit for the unit relation's items and the table's level points. ConvertLengths takes scales
 * recorded before a change and rescales each float whose scale has moved since.
 */
#include "host/sim/lengths.h"

#include <map>
#include <string_view>

#include "ddc/item_names.h"
#include "host/hart/values.h"

namespace ddc::sim {

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kMetresPerInch = 0.0254;
constexpr double kMetresPerMillimetre = 0.001;

// A code missing here makes MetresPerDistanceUnit fall back to 1.
const std::map<std::int64_t, double> kDistanceUnits = {
    {45, 1.0}, {44, kMetresPerFoot}, {49, kMetresPerMillimetre}, {47, kMetresPerInch}};
// Constant units of lengths, and of speeds, whose time part a unit change leaves alone.
const std::map<std::string_view, double> kLengthTexts = {
    {"mm", kMetresPerMillimetre}, {"in", kMetresPerInch}, {"mm/s", kMetresPerMillimetre}, {"in/s", kMetresPerInch}};

void AddAll(std::map<std::string, double>& scales, const host::DDItemIdList& items, double scale) {
  for (const auto& id : items)
    if (id) scales[id->Name()] = scale;
}

// Runs first, so a variable that also sits in the unit relation or the level points ends with the
// distance scale, since later entries overwrite.
void AddConstantLengths(refhost::ReferenceHost& memory, std::map<std::string, double>& scales) {
  for (const auto& item : *memory.Items()) {
    if (item->Id()->Kind() != host::kVariableKind) continue;
    const auto& unit = memory.BuildVariable(item->Id()->Name())->ConstantUnit();
    if (!unit) continue;
    if (const auto length = kLengthTexts.find(*unit); length != kLengthTexts.end())
      scales[item->Id()->Name()] = length->second;
  }
}

// Only floats take a converted length; a whole number would lose it.
bool IsFloat(refhost::ReferenceHost& memory, const std::string& name) {
  // A float variable that holds text is left unconverted.
  return memory.BuildVariable(name)->Type()->Kind() == host::kFloatType && !memory.Value(name).IsText();
}

}  // namespace

std::optional<double> MetresPerUnit(std::int64_t unit_code) {
  const auto unit = kDistanceUnits.find(unit_code);
  return unit == kDistanceUnits.end() ? std::nullopt : std::optional(unit->second);
}

double MetresPerDistanceUnit(refhost::ReferenceHost& memory) {
  // A missing or non-whole code reads as 0, which has no entry, so the scale falls back to 1.
  return MetresPerUnit(hart::WholeOf(memory.Value(names::parDistanceUnit)).value_or(0)).value_or(1.0);
}

std::map<std::string, double> LengthScales(refhost::ReferenceHost& memory) {
  std::map<std::string, double> scales;
  AddConstantLengths(memory, scales);
  const double distance = MetresPerDistanceUnit(memory);
  AddAll(scales, *memory.BuildUnitRelation(names::parDistanceUnit_relation)->Items(), distance);
  if (const auto points = memory.BuildArray(names::XValue_00_00)->Elements())
    for (const auto& point : *points)
      if (point->Item()) scales[point->Item()->Name()] = distance;
  return scales;
}

void ConvertLengths(refhost::ReferenceHost& memory, const std::map<std::string, double>& before) {
  const auto now = LengthScales(memory);
  for (const auto& [name, was] : before) {
    const auto scale = now.find(name);
    const auto value = hart::RealOf(memory.Value(name));
    // Skips names no longer scaled, unchanged scales, values with no number, and non-float
    // variables.
    if (scale == now.end() || scale->second == was || !value || !IsFloat(memory, name)) continue;
    // From metres (1) to feet (0.3048), 12 becomes 12 * 1 / 0.3048 = 39.37.
    memory.SetValue(name, *value * was / scale->second);
  }
}

}  // namespace ddc::sim
