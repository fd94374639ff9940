#pragma once
// What a host shows of its device: the menu tree with labels, and each variable with its value,
// unit, validity and writability, all as the description builds them at the host's current
// values and in one language.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddc/item_names.h"
#include "host/reference_host.h"

namespace ddc::tool {

struct VariableView {
  std::string name;
  std::string label;
  std::string value;  // entry text, set bits or number in the display format
  std::string unit;
  bool valid = true;
  bool writable = false;
};

struct MenuEntry {
  enum class Kind { kMenu, kVariable, kMethod, kOther };
  Kind kind = Kind::kOther;
  std::size_t depth = 0;  // 0: the menu walked itself
  std::string name;
  std::string label;
  std::optional<VariableView> variable;
};

VariableView ViewOf(refhost::ReferenceHost& host, const std::string& variable, std::string_view lang);

// The device's tag and device id as the host holds them, as a person reads them.
std::string TagText(refhost::ReferenceHost& host);
std::string DeviceIdText(refhost::ReferenceHost& host);

// The menu, then its entries depth first; an entry without an item is left out, and so is a
// menu that would contain itself.
std::vector<MenuEntry> MenuTree(refhost::ReferenceHost& host, const std::string& menu, std::string_view lang);

// The menu, then its own entries (depth 1) without what its submenus contain; an entry without an
// item is left out.
std::vector<MenuEntry> MenuEntries(refhost::ReferenceHost& host, const std::string& menu, std::string_view lang);

// The languages the labels of the menu and of what it shows have sections in, English first.
std::vector<std::string> LanguagesOf(refhost::ReferenceHost& host, const std::string& menu);

// The variables the menu shows, through its submenus, each once, in the order they first appear.
std::vector<std::string> MenuVariables(refhost::ReferenceHost& host, const std::string& menu);

// The variable holding the unit of a variable's value, through the unit relations, if any.
std::optional<std::string> UnitVariableOf(refhost::ReferenceHost& host, const std::string& variable);

// The unit a variable's value is shown in: its constant unit, else the entry text of its unit
// variable's current value; empty when it has none.
std::string UnitOf(refhost::ReferenceHost& host, const host::DDVariable& built, std::string_view lang);

// Equal values, a float that is not a number included.
bool EqualValues(const host::DDValue& a, const host::DDValue& b);
// Every variable's current value, by name.
using Values = std::map<std::string, host::DDValue>;
Values CurrentValues(refhost::ReferenceHost& host);
// The variables whose values differ from before, in registration order.
std::vector<std::string> ChangedSince(refhost::ReferenceHost& host, const Values& before);

}  // namespace ddc::tool
