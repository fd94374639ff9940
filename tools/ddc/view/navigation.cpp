/*
 * Finds what a user navigates to, from the items the host registers. TopMenus collects every menu
 * that another menu lists, both at the host's current values and at each access level, and keeps
 * the rest. UserMethods walks the menu trees under those top menus and drops variable actions,
 * repeats and invalid methods, marking the table write that needs an unlock code. Menus, variables
 * and methods are built afresh from the host on each call, so the results follow its current
 * values.
 */
#include "navigation.h"

#include <algorithm>
#include <set>

#include "access_levels.h"
#include "device_view.h"
#include "table_editor.h"
#include "texts.h"
#include "write_check.h"

namespace ddc::tool {

namespace {

// Scans every registered item and keeps the names of the given kind, in the host's item order.
std::vector<std::string> RegisteredOf(refhost::ReferenceHost& host, std::int32_t kind) {
  std::vector<std::string> names;
  for (const auto& item : *host.Items())
    if (item->Id()->Kind() == kind) names.push_back(item->Id()->Name());
  return names;
}

// The menus the menu shows as entries of its own.
void AddSubmenus(refhost::ReferenceHost& host, const std::string& menu, std::set<std::string>& contained) {
  const auto built = host.BuildMenu(menu);
  // A menu with no item list adds nothing. A menu that lists itself is not counted as contained,
  // so it can still be a top menu.
  if (!built->Items()) return;
  for (const auto& entry : *built->Items())
    if (entry->Item() && entry->Item()->Kind() == host::kMenuKind && entry->Item()->Name() != menu)
      contained.insert(entry->Item()->Name());
}

// The methods some variable runs as its post-read, post-write or post-edit action.
std::set<std::string> ActionMethods(refhost::ReferenceHost& host) {
  std::set<std::string> actions;
  // Null action lists are skipped; the set removes methods named by several variables.
  const auto add = [&](const std::shared_ptr<host::DDRegistrationList>& list) {
    if (list)
      for (const auto& id : *list) actions.insert(id->Name());
  };
  for (const auto& variable : RegisteredOf(host, host::kVariableKind)) {
    const auto built = host.BuildVariable(variable);
    add(built->PostReadActions());
    add(built->PostWriteActions());
    add(built->PostEditActions());
  }
  return actions;
}

// A method whose run writes what only an unlock code lets the host write: the table write.
bool NeedsUnlock(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method) {
  // Only the editor's write method can need an unlock code; reads and all other methods never do.
  if (TransferOf(editor, method) != Transfer::kWrite) return false;
  bool locked_writable = false;
  // Builds the editable variable with the operation code set to the first access level's code. If
  // the variable is writable even then, the write needs no unlock.
  host.BuildingWith({{names::parOperationCode, host::DDValue(kAccessLevels[0].code)}},
                    [&] { locked_writable = host.BuildVariable(editor.editable)->Handling(host::kHandlingWrite); });
  return !locked_writable;
}

}  // namespace

std::vector<std::string> TopMenus(refhost::ReferenceHost& host) {
  const auto menus = RegisteredOf(host, host::kMenuKind);
  std::set<std::string> contained;
  for (const auto& menu : menus) AddSubmenus(host, menu, contained);
  // The second pass repeats the scan at each access level, since a menu may list a submenu only at
  // some levels; contained grows across all passes.
  AtEachAccessLevel(host, [&](const AccessLevelName&) {
    for (const auto& menu : menus) AddSubmenus(host, menu, contained);
  });
  std::vector<std::string> top;
  std::copy_if(menus.begin(), menus.end(), std::back_inserter(top),
               [&](const std::string& menu) { return !contained.contains(menu); });
  return top;
}

std::vector<UserMethod> UserMethods(refhost::ReferenceHost& host, std::string_view lang) {
  const auto actions = ActionMethods(host);
  const auto editor = FindTableEditor(host);
  std::vector<UserMethod> methods;
  std::set<std::string> seen;
  for (const auto& menu : TopMenus(host))
    for (const auto& entry : MenuTree(host, menu, lang)) {
      // Skips non-method entries, variable actions, repeats and invalid methods. seen is marked
      // before the validity test, so an invalid method is not looked at again later.
      if (entry.kind != MenuEntry::Kind::kMethod || actions.contains(entry.name) || !seen.insert(entry.name).second ||
          !host.MethodValidity(entry.name))
        continue;
      const auto built = host.BuildMethod(entry.name);
      // A method without help passes an empty string to InLanguage.
      methods.push_back({entry.name, entry.label, InLanguage(built->Help().value_or(""), lang),
                         NeedsUnlock(host, editor, entry.name)});
    }
  return methods;
}

// A variable without a class set is never live.
bool IsLive(const host::DDVariable& built) { return built.ClassSet() && built.ClassSet()->Item(kLiveClass); }

}  // namespace ddc::tool
