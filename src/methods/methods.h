#pragma once
// The 15 methods in registration order: the one list that names them, each with what its
// attribute builder sets and its body.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "ddc/host/menu.h"
#include "ddc/item_names.h"

namespace ddc::methods {

class MethodRun;
using Body = void (*)(MethodRun&);

// The method's label is its own name.
struct OwnName {};
using MethodLabel = std::variant<std::monostate, OwnName, std::string_view>;

// What the attribute builder sets; whatever is unset stays as the host holds it. No method has
// a validity rule, so the host's validity flag always stands.
struct MethodAttributes {
  MethodLabel label = {};
  std::optional<std::string_view> help = {};
  // When given: the method class flags are cleared first, then these set.
  std::vector<std::int32_t> class_flags = {};
};

struct MethodEntry {
  std::string_view name;
  MethodAttributes attributes;
  Body body;
};

// Abort methods, named by the bodies that register them.

const std::vector<MethodEntry>& MethodCatalogue();
// The entry of that exact name, or nothing.
const MethodEntry* FindMethod(std::string_view name);

// Sets what the entry declares on the host's method object.
void BuildAttributes(const MethodEntry& entry, host::DDMethod& obj);

}  // namespace ddc::methods
