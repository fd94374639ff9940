#pragma once
// Where a user finds the device's parts: the description's top-level menus and the methods a user
// runs, found from how the description registers them.

#include <string>
#include <string_view>
#include <vector>

#include "host/reference_host.h"

namespace ddc::tool {

// The class flag of the values the device keeps changing by itself: measured values and status.
inline constexpr std::int32_t kLiveClass = 9;

// Every menu no other menu contains, in registration order. A menu counts as contained when
// another contains it at the host's values or at any access level, so that the service menu,
// which its parent shows only at a service code, never stands on its own.
std::vector<std::string> TopMenus(refhost::ReferenceHost& host);

// A method as its user picks it.
struct UserMethod {
  std::string name;
  std::string label;  // the name where the description gives none
  std::string help;
  bool needs_unlock = false;  // refused at the access levels without an unlock code
};

// The methods a user runs: every method a menu under the top-level menus shows and that is valid
// now, once each, in the order the menus show them. Methods that only run as part of another are
// in no menu (abort methods, registered by a run as it starts; the global behaviours a host calls
// by name), and the post-read, post-write and post-edit actions of the variables are left out
// even where a menu shows them.
std::vector<UserMethod> UserMethods(refhost::ReferenceHost& host, std::string_view lang);

// The value is one the device keeps changing by itself: read afresh when shown.
bool IsLive(const host::DDVariable& built);

}  // namespace ddc::tool
