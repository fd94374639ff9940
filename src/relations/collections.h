#pragma once
// The 14 collections in registration order: the one list that names them, each with its
// definition.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ddc/host/item.h"

namespace ddc::relations {

struct Member {
  std::string_view name;
  std::string_view item;
  std::int32_t kind = host::kVariableKind;
  std::string_view description = {};
};

struct CollectionDefinition {
  std::optional<std::string_view> label;
  std::vector<Member> members;  // in the order they are appended
};

struct CollectionEntry {
  std::string_view name;
  CollectionDefinition definition;
};

const std::vector<CollectionEntry>& CollectionCatalogue();

}  // namespace ddc::relations
