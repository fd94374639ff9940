/*
 * Compares two Configurations variable by variable, over the names in the offline set that either
 * side holds, in that set's order. A pair is skipped when SameValue finds the two values equal as
 * the device would hold them. Each difference gets its label and both sides shown at that side's
 * values, and goes to the identity list or the values list. The table points are compared apart,
 * and DiffJson renders the result for output.
 */
#include "config_diff.h"

#include <algorithm>
#include <cmath>

#include "device_view.h"
#include "host/hart/values.h"
#include "texts.h"
#include "value_text.h"

namespace ddc::tool {

using host::DDValue;

namespace {

// The value as a float of four bytes holds it.
float AsSingle(double value) { return static_cast<float>(value); }

bool SamePoint(double a, double b) { return AsSingle(a) == AsSingle(b) || (std::isnan(a) && std::isnan(b)); }

bool IsSingleFloat(const host::DDVariable& built) {
  const auto& type = built.Type();
  // A float type whose size is unknown counts as size 0, so it is not taken as a single float.
  return type && type->Kind() == host::kFloatType && type->Size().value_or(0) == sizeof(float);
}

std::string LabelOf(refhost::ReferenceHost& host, const std::string& name, std::string_view lang) {
  const auto label = host.BuildVariable(name)->Label();
  // Falls back to the variable's name when the variable has no label.
  return label ? InLanguage(*label, lang) : name;
}

// The names either side holds, in the offline set's order.
std::vector<std::string> NamesOfEither(refhost::ReferenceHost& host, const Configuration& a, const Configuration& b) {
  std::vector<std::string> names;
  // Names outside the offline set are never compared, even when both configurations hold them.
  for (const auto& name : MenuVariables(host, kOfflineSet))
    if (a.Find(name) || b.Find(name)) names.push_back(name);
  return names;
}

std::vector<PointDifference> ComparePoints(const Configuration& a, const Configuration& b) {
  std::vector<PointDifference> points;
  // Runs up to the longer table; a side with no table gives null for every point.
  const auto size = std::max(a.table ? a.table->size() : 0, b.table ? b.table->size() : 0);
  for (std::size_t n = 0; n < size; ++n) {
    const auto point_a = a.table ? std::optional((*a.table)[n]) : std::nullopt;
    const auto point_b = b.table ? std::optional((*b.table)[n]) : std::nullopt;
    // A point is reported when either side lacks it, or when its level or its volume differs after
    // rounding to float.
    if (point_a && point_b && SamePoint(point_a->level, point_b->level) && SamePoint(point_a->volume, point_b->volume))
      continue;
    points.push_back({n, point_a, point_b});
  }
  return points;
}

Json SideJson(const std::optional<ShownValue>& side) {
  return side ? Json{{"text", side->text}, {"unit", side->unit}} : Json();
}

Json PointSideJson(const std::optional<TablePoint>& side) {
  return side ? Json{{"level", side->level}, {"volume", side->volume}} : Json();
}

Json ValuesJson(const std::vector<ValueDifference>& differences) {
  Json out = Json::array();
  for (const auto& d : differences)
    out.push_back({{"name", d.name}, {"label", d.label}, {"a", SideJson(d.a)}, {"b", SideJson(d.b)}});
  return out;
}

}  // namespace

bool SameValue(refhost::ReferenceHost& host, const std::string& variable, const DDValue& a, const DDValue& b) {
  // Empty and text values are compared exactly, so an empty value equals only another empty one.
  if (a.IsEmpty() || b.IsEmpty() || a.IsText() || b.IsText()) return a == b;
  const auto real_a = hart::RealOf(a), real_b = hart::RealOf(b);
  // For a variable that is a four-byte float, integers and reals alike are compared after rounding
  // to float.
  if (IsSingleFloat(*host.BuildVariable(variable))) return SamePoint(*real_a, *real_b);
  // Two integers are compared exactly; a mix of integer and real is compared as reals.
  if (a.IsInteger() && b.IsInteger()) return a == b;
  return *real_a == *real_b;
}

ConfigDiff Compare(refhost::ReferenceHost& host, const Configuration& a, const Configuration& b,
                   std::string_view lang) {
  ConfigDiff diff;
  // Each side's layer is taken once, so each value is shown as the description builds it at that
  // side's values.
  const auto layer_a = a.Layer(), layer_b = b.Layer();
  for (const auto& name : NamesOfEither(host, a, b)) {
    const auto* value_a = a.Find(name);
    const auto* value_b = b.Find(name);
    if (value_a && value_b && SameValue(host, name, *value_a, *value_b)) continue;
    ValueDifference difference{name, LabelOf(host, name, lang),
                               value_a ? std::optional(ShownAt(host, name, layer_a, lang)) : std::nullopt,
                               value_b ? std::optional(ShownAt(host, name, layer_b, lang)) : std::nullopt};
    (IsIdentity(name) ? diff.identity : diff.values).push_back(std::move(difference));
  }
  diff.points = ComparePoints(a, b);
  return diff;
}

Json DiffJson(const ConfigDiff& diff, bool with_identity) {
  Json table = Json::array();
  for (const auto& point : diff.points)
    table.push_back({{"point", point.point}, {"a", PointSideJson(point.a)}, {"b", PointSideJson(point.b)}});
  // "equal" honours with_identity, although the identity differences are always listed.
  return {{"equal", diff.Equal(with_identity)},
          {"values", ValuesJson(diff.values)},
          {"identity", ValuesJson(diff.identity)},
          {"table", table}};
}

}  // namespace ddc::tool
