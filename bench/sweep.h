#pragma once
// The full sweep: everything a host asks the component once the items are registered, in
// registration order, each item computed the host's own way on a fresh object.

#include <cstddef>

#include "ddc/host/item.h"

namespace ddc::bench {

// Attributes and validity of every variable and method; attributes of every command, menu,
// relation, array and collection. Returns how many component operations that is.
template <class Host>
std::size_t ComputeAll(Host& host) {
  std::size_t operations = 0;
  for (const auto& item : *host.Items()) {
    const auto& id = *item->Id();
    host.BuildItem(id);
    ++operations;
    if (id.Kind() == host::kVariableKind) host.VariableValidity(id.Name());
    if (id.Kind() == host::kMethodKind) host.MethodValidity(id.Name());
    if (id.Kind() == host::kVariableKind || id.Kind() == host::kMethodKind) ++operations;
  }
  return operations;
}

}  // namespace ddc::bench
