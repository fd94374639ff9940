#pragma once
// The 42 menus in registration order: the one list that names them, each with its definition.

#include <string_view>
#include <vector>

#include "menus/definition.h"

namespace ddc::menus {

struct MenuEntry {
  std::string_view name;
  MenuDefinition definition;
};

const std::vector<MenuEntry>& MenuCatalogue();

}  // namespace ddc::menus
