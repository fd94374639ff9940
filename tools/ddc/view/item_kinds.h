#pragma once
// The item kinds this description registers: kind code, the name the tool's options use and
// the name of the kind's section in the dump.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ddc/host/item.h"

namespace ddc::tool {

struct KindNames {
  std::int32_t kind;
  std::string_view name;
  std::string_view section;
};

// In kind-code order, which is also the order of the dump's sections.
inline constexpr std::array<KindNames, 8> kKinds = {{
    {host::kVariableKind, "variable", "variables"},
    {host::kCommandKind, "command", "commands"},
    {host::kMenuKind, "menu", "menus"},
    {host::kMethodKind, "method", "methods"},
    {host::kRefreshRelationKind, "refresh", "refresh_relations"},
    {host::kUnitRelationKind, "unit", "unit_relations"},
    {host::kArrayKind, "array", "arrays"},
    {host::kCollectionKind, "collection", "collections"},
}};

// The entry of a kind code, or nothing for a kind the description does not register.
inline std::optional<KindNames> FindKind(std::int32_t kind) {
  for (const auto& k : kKinds)
    if (k.kind == kind) return k;
  return std::nullopt;
}

inline std::optional<std::int32_t> KindByName(std::string_view name) {
  for (const auto& k : kKinds)
    if (k.name == name) return k.kind;
  return std::nullopt;
}

inline std::string KindName(std::int32_t kind) {
  const auto k = FindKind(kind);
  return k ? std::string(k->name) : "kind " + std::to_string(kind);
}

}  // namespace ddc::tool
