#pragma once
// The one engine that turns a menu definition into host calls.

#include "ddc/host/menu.h"
#include "frame/build_context.h"
#include "menus/menus.h"

namespace ddc::menus {

// Sets the label, hands the menu a new item list and appends the items in order.
void BuildMenu(const BuildContext& ctx, const MenuEntry& entry, host::DDMenu& obj);

}  // namespace ddc::menus
