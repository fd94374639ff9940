#pragma once
// The description's variables that give the simulated transmitter its identity.

#include "ddc/item_names.h"
#include "host/device/identity.h"

namespace ddc::sim {

using refhost::kDeviceId;
using refhost::kDeviceType;
using refhost::kManufacturerId;

// Both enumerations have the one entry the description gives the device.
inline constexpr const char* kIdentity[] = {kManufacturerId, kDeviceType};

}  // namespace ddc::sim
