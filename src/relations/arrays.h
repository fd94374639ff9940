#pragma once
// The 9 item arrays in registration order: the one list that names them, each with its
// definition.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ddc/host/item.h"

namespace ddc::relations {

struct Element {
  std::int32_t index;
  std::string_view item;
  std::int32_t kind = host::kVariableKind;
  std::string_view description = {};
  std::string_view help = {};
};

struct ArrayDefinition {
  std::optional<std::string_view> label;
  std::vector<Element> elements;  // in the order they are appended
};

struct ArrayEntry {
  std::string_view name;
  ArrayDefinition definition;
};

const std::vector<ArrayEntry>& ArrayCatalogue();

}  // namespace ddc::relations
