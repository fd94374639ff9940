#pragma once
// Two configurations compared: the variables whose values differ, each with its label and both
// values as a person reads them, and the table points that differ. Identity values are kept apart.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_file.h"
#include "host/reference_host.h"
#include "json_export.h"

namespace ddc::tool {

struct ValueDifference {
  std::string name;
  std::string label;
  std::optional<ShownValue> a;  // nothing: that side does not hold the variable
  std::optional<ShownValue> b;
};

struct PointDifference {
  std::size_t point = 0;
  std::optional<TablePoint> a;  // nothing: that side holds no table
  std::optional<TablePoint> b;
};

struct ConfigDiff {
  std::vector<ValueDifference> values;
  std::vector<ValueDifference> identity;
  std::vector<PointDifference> points;

  bool Equal(bool with_identity) const {
    return values.empty() && points.empty() && (!with_identity || identity.empty());
  }
};

// Whether two values of the variable are the same as the device holds them: a float of four bytes
// compared as such a float, numbers by value, an empty value only with an empty one.
bool SameValue(refhost::ReferenceHost& host, const std::string& variable, const host::DDValue& a,
               const host::DDValue& b);

// Labels, texts and units in language lang, each side's as the description builds the variable
// at that side's values.
ConfigDiff Compare(refhost::ReferenceHost& host, const Configuration& a, const Configuration& b, std::string_view lang);

// {"equal", "values": [{"name", "label", "a": {"text", "unit"} or null, "b"}], "identity": [...],
// "table": [{"point", "a": {"level", "volume"} or null, "b"}]}.
Json DiffJson(const ConfigDiff& diff, bool with_identity);

}  // namespace ddc::tool
