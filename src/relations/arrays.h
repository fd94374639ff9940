#pragma once
// The 9 arrays in registration order: the one list that names them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ddc::relations {

struct ArrayEntry {
  std::string_view name;
};

const std::vector<ArrayEntry>& ArrayCatalogue();

}  // namespace ddc::relations
