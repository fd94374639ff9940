#pragma once
// The menu definition language: a menu is its label and its items in the order the host shows
// them; builder.cpp applies a definition to a DDMenu. Plain data, so the menu tables read like
// the tree the host presents.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "ddc/host/item.h"
#include "variables/definition.h"

namespace ddc::menus {

using variables::Cond;

// Where a reference stands in the menu source; its diagnostics name this place.
struct SourcePosition {
  int line;
  int column;
};

// An option flag of the host's menu item, set on.
struct Option {
  std::int32_t index;
};

// An item named directly; with a condition, shown only while it holds.
struct Shown {
  std::string_view name;
  std::int32_t kind;
  std::optional<Cond> when = std::nullopt;
};

// The item at an index of an array. A missing element is reported and the item left unset.
struct ArrayElement {
  std::string_view array;
  std::int32_t index;
  SourcePosition at;
};

// A member of the collection at an index of an array. A missing element or member, or a
// member a menu cannot show, is reported and the item is nothing.
struct ElementMember {
  std::string_view array;
  std::int32_t index;
  std::string_view member;
  SourcePosition at;
  std::optional<Option> option;
};

// A member of a collection; the menu cannot be built without it.
struct CollectionMember {
  std::string_view collection;
  std::string_view member;
  std::optional<Option> option = std::nullopt;
};

using MenuItem = std::variant<Shown, ArrayElement, ElementMember, CollectionMember>;

struct MenuDefinition {
  std::optional<std::string_view> label;
  std::vector<MenuItem> items;
};

// --- Shorthands used by the menu tables -------------------------------------------------------

inline Shown var(std::string_view name) { return {name, host::kVariableKind}; }
inline Shown menu(std::string_view name) { return {name, host::kMenuKind}; }
inline Shown method(std::string_view name) { return {name, host::kMethodKind}; }
inline Shown shown_if(Cond when, Shown item) {
  item.when = std::move(when);
  return item;
}

inline SourcePosition at(int line, int column) { return {line, column}; }
inline Option option(std::int32_t index) { return {index}; }

inline ArrayElement element(std::string_view array, std::int32_t index, SourcePosition place) {
  return {array, index, place};
}
inline ElementMember element_member(std::string_view array, std::int32_t index, std::string_view name,
                                    SourcePosition place, Option flag) {
  return {array, index, name, place, flag};
}
inline CollectionMember member(std::string_view collection, std::string_view name) { return {collection, name}; }
inline CollectionMember member(std::string_view collection, std::string_view name, Option flag) {
  return {collection, name, flag};
}

}  // namespace ddc::menus
