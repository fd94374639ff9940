#pragma once
// The 42 menus in registration order: the one list that names them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ddc::menus {

struct MenuEntry {
  std::string_view name;
};

const std::vector<MenuEntry>& MenuCatalogue();

}  // namespace ddc::menus
