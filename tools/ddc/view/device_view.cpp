/*
 * Turns the reference host's menus and variables into plain entries for display and snapshots
 * values for change tracking. A recursive walk visits menu entries depth first and skips any menu
 * already on its own path, so cyclic menus end. MenuTree, LanguagesOf and MenuVariables build on
 * that walk, while MenuEntries looks only one level deep. Labels, value texts and units are
 * rendered in a requested language; a unit comes from the variable's constant unit, else from a
 * unit relation's unit variable. CurrentValues and ChangedSince snapshot and compare the host's
 * variables, and EqualValues counts two NaNs as equal.
 */
#include "device_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "host/device/identity.h"
#include "texts.h"
#include "value_text.h"

namespace ddc::tool {

using host::DDItemId;

namespace {

// Calls visit for every entry under the menu, depth first, with its depth (1 for the menu's own).
using Visit = std::function<void(const DDItemId& item, std::size_t depth)>;

void Walk(refhost::ReferenceHost& host, const std::string& menu, std::size_t depth, std::vector<std::string>& path,
          const Visit& visit) {
  // path holds only the menus on the current chain. For A→B→A the inner A is skipped, while a menu
  // reached by two sibling branches is walked under each.
  if (std::find(path.begin(), path.end(), menu) != path.end()) return;
  path.push_back(menu);
  const auto built = host.BuildMenu(menu);
  if (built->Items())
    for (const auto& entry : *built->Items()) {
      // Entries without an item are skipped and never passed to visit.
      if (!entry->Item()) continue;
      visit(*entry->Item(), depth);
      // A submenu is walked right after its own entry, one level deeper.
      if (entry->Item()->Kind() == host::kMenuKind) Walk(host, entry->Item()->Name(), depth + 1, path, visit);
    }
  // Popped so that sibling branches may walk this menu again.
  path.pop_back();
}

void Walk(refhost::ReferenceHost& host, const std::string& menu, const Visit& visit) {
  std::vector<std::string> path;
  // Direct entries get depth 1; MenuTree puts the menu itself at depth 0.
  Walk(host, menu, 1, path, visit);
}

std::string Label(const std::optional<std::string>& label, const std::string& name, std::string_view lang) {
  // Without a label, the item's name stands in.
  return label ? InLanguage(*label, lang) : name;
}

// The label as the description gives it, in all its languages.
std::optional<std::string> WholeLabel(refhost::ReferenceHost& host, const DDItemId& item) {
  switch (item.Kind()) {
    case host::kMenuKind: return host.BuildMenu(item.Name())->Label();
    case host::kMethodKind: return host.BuildMethod(item.Name())->Label();
    case host::kVariableKind: return host.BuildVariable(item.Name())->Label();
    // Kinds other than menu, method and variable have no label here.
    default: return std::nullopt;
  }
}

MenuEntry::Kind KindOf(const DDItemId& item) {
  switch (item.Kind()) {
    case host::kMenuKind: return MenuEntry::Kind::kMenu;
    case host::kMethodKind: return MenuEntry::Kind::kMethod;
    case host::kVariableKind: return MenuEntry::Kind::kVariable;
    default: return MenuEntry::Kind::kOther;
  }
}

MenuEntry EntryOf(refhost::ReferenceHost& host, const DDItemId& item, std::size_t depth, std::string_view lang) {
  const auto& name = item.Name();
  if (item.Kind() == host::kVariableKind) {
    auto view = ViewOf(host, name, lang);
    // A variable carries its full view, and its label is the view's, so it matches what the view
    // shows.
    return {MenuEntry::Kind::kVariable, depth, name, view.label, std::move(view)};
  }
  return {KindOf(item), depth, name, Label(WholeLabel(host, item), name, lang), std::nullopt};
}

}  // namespace

bool EqualValues(const host::DDValue& a, const host::DDValue& b) {
  // NaN never equals itself, so without this check an unchanged NaN value would count as changed.
  const auto nan = [](const host::DDValue& v) { return v.IsReal() && std::isnan(std::get<double>(v.Get())); };
  return a == b || (nan(a) && nan(b));
}

VariableView ViewOf(refhost::ReferenceHost& host, const std::string& variable, std::string_view lang) {
  const auto built = host.BuildVariable(variable);
  return {variable,
          Label(built->Label(), variable, lang),
          ValueText(*built, host.Value(variable), lang),
          UnitOf(host, *built, lang),
          host.VariableValidity(variable),
          built->Handling(host::kHandlingWrite)};
}

std::string TagText(refhost::ReferenceHost& host) {
  return ValueText(*host.BuildVariable(names::tag), host.Value(names::tag), kEnglish);
}

std::string DeviceIdText(refhost::ReferenceHost& host) {
  // Formatted as unsigned; kNoValue when FormatNumber gives nothing, as for a value the host
  // lacks.
  return FormatNumber("u", host.Value(refhost::kDeviceId)).value_or(std::string(kNoValue));
}

std::vector<MenuEntry> MenuTree(refhost::ReferenceHost& host, const std::string& menu, std::string_view lang) {
  // The menu's own entry comes first, at depth 0, followed by the walk's entries in visiting
  // order.
  std::vector<MenuEntry> entries = {EntryOf(host, *host::NewItemId(menu, host::kMenuKind), 0, lang)};
  Walk(host, menu,
       [&](const DDItemId& item, std::size_t depth) { entries.push_back(EntryOf(host, item, depth, lang)); });
  return entries;
}

std::vector<MenuEntry> MenuEntries(refhost::ReferenceHost& host, const std::string& menu, std::string_view lang) {
  std::vector<MenuEntry> entries = {EntryOf(host, *host::NewItemId(menu, host::kMenuKind), 0, lang)};
  const auto built = host.BuildMenu(menu);
  if (built->Items())
    for (const auto& entry : *built->Items())
      if (entry->Item()) entries.push_back(EntryOf(host, *entry->Item(), 1, lang));
  return entries;
}

std::vector<std::string> LanguagesOf(refhost::ReferenceHost& host, const std::string& menu) {
  // English is always first; other languages follow in the order they are first seen.
  std::vector<std::string> languages = {std::string(kEnglish)};
  const auto add = [&](const std::optional<std::string>& label) {
    // A missing label is passed as an empty text.
    for (auto& lang : tool::LanguagesOf(label.value_or("")))
      if (std::find(languages.begin(), languages.end(), lang) == languages.end()) languages.push_back(std::move(lang));
  };
  add(host.BuildMenu(menu)->Label());
  Walk(host, menu, [&](const DDItemId& item, std::size_t) { add(WholeLabel(host, item)); });
  return languages;
}

std::vector<std::string> MenuVariables(refhost::ReferenceHost& host, const std::string& menu) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  Walk(host, menu, [&](const DDItemId& item, std::size_t) {
    // Each variable appears once, at its first position in the walk.
    if (item.Kind() == host::kVariableKind && seen.insert(item.Name()).second) names.push_back(item.Name());
  });
  return names;
}

std::optional<std::string> UnitVariableOf(refhost::ReferenceHost& host, const std::string& variable) {
  // The first unit relation whose items include the variable decides its unit variable.
  for (const auto& id : host.RelationList()) {
    if (id->Kind() != host::kUnitRelationKind) continue;
    const auto relation = host.BuildUnitRelation(id->Name());
    if (!relation->UnitItem() || !relation->Items()) continue;
    const auto& items = *relation->Items();
    if (std::any_of(items.begin(), items.end(), [&](const auto& item) { return item->Name() == variable; }))
      return relation->UnitItem()->Name();
  }
  return std::nullopt;
}

std::string UnitOf(refhost::ReferenceHost& host, const host::DDVariable& built, std::string_view lang) {
  // A constant unit that is non-empty in the language wins over any unit relation.
  if (auto unit = InLanguage(built.ConstantUnit().value_or(""), lang); !unit.empty()) return unit;
  const auto unit_variable = UnitVariableOf(host, built.Id()->Name());
  if (!unit_variable) return {};
  const auto unit = host.BuildVariableForEntries(*unit_variable);  // built even without a value: it is looked up
  // A unit variable without a value gives an empty unit.
  if (unit->Value().IsEmpty()) return {};
  return ValueText(*unit, unit->Value(), lang);
}

Values CurrentValues(refhost::ReferenceHost& host) {
  Values values;
  for (const auto& item : *host.Items())
    if (item->Id()->Kind() == host::kVariableKind) values.emplace(item->Id()->Name(), host.Value(item->Id()->Name()));
  return values;
}

std::vector<std::string> ChangedSince(refhost::ReferenceHost& host, const Values& before) {
  std::vector<std::string> changed;
  for (const auto& item : *host.Items()) {
    const auto& name = item->Id()->Name();
    if (item->Id()->Kind() != host::kVariableKind) continue;
    const auto was = before.find(name);
    // A variable missing from before counts as changed, as does one whose value differs by
    // EqualValues.
    if (was == before.end() || !EqualValues(was->second, host.Value(name))) changed.push_back(name);
  }
  return changed;
}

}  // namespace ddc::tool
