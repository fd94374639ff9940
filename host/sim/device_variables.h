#pragma once
// The description's variables the simulated transmitter itself reads: its identity, addresses,
// preambles and unlock code.

#include "host/device/identity.h"

namespace ddc::sim {

using refhost::kDeviceId;
using refhost::kDeviceType;
using refhost::kManufacturerId;
inline constexpr const char* kPollingAddress = "polling_address";
inline constexpr const char* kResponsePreambles = "response_preambles";
inline constexpr const char* kOperationCode = "parOperationCode";

// Both enumerations have the one entry the description gives the device.
inline constexpr const char* kIdentity[] = {kManufacturerId, kDeviceType};

}  // namespace ddc::sim
