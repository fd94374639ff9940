#pragma once
// The identity of a named item, made once per thread and shared from then on: a build that
// looks an item up or refers to it allocates no identity. Identities are never changed once
// made, so every object that refers to the item may hold the same one.

#include <cstdint>
#include <string_view>

#include "ddc/host/item.h"

namespace ddc::frame {

const host::DDItemIdPtr& ItemId(std::string_view name, std::int32_t kind);

}  // namespace ddc::frame
