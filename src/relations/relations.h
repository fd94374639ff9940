#pragma once
// The 16 relations in registration order, unit relations first: the one list that names them,
// each with its definition.

#include <string_view>
#include <variant>
#include <vector>

namespace ddc::relations {

using Names = std::vector<std::string_view>;

// Variables the host reads again when one of the triggers changes.
struct RefreshRelation {
  Names triggers;
  Names refresh;
};

// Variables whose values are shown in the unit the unit variable holds.
struct UnitRelation {
  std::string_view unit;
  Names items;
};

struct RelationEntry {
  std::string_view name;
  std::variant<UnitRelation, RefreshRelation> definition;
};

const std::vector<RelationEntry>& RelationCatalogue();

}  // namespace ddc::relations
