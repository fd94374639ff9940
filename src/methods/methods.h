#pragma once
// The 15 methods in registration order: the one list that names them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ddc::methods {

struct MethodEntry {
  std::string_view name;
};

const std::vector<MethodEntry>& MethodCatalogue();

}  // namespace ddc::methods
