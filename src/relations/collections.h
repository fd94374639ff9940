#pragma once
// The 14 collections in registration order: the one list that names them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ddc::relations {

struct CollectionEntry {
  std::string_view name;
};

const std::vector<CollectionEntry>& CollectionCatalogue();

}  // namespace ddc::relations
