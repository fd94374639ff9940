#pragma once
// The 16 relations in registration order, unit relations first: the one list that names them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "ddc/host/item.h"

namespace ddc::relations {

struct RelationEntry {
  std::string_view name;
  std::int32_t kind;  // unit or refresh relation
};

const std::vector<RelationEntry>& RelationCatalogue();

}  // namespace ddc::relations
