#pragma once
// The description's variables the simulated transmitter itself reads: its identity, addresses,
// preambles and unlock code.

namespace ddc::sim {

inline constexpr const char* kManufacturerId = "manufacturer_id";
inline constexpr const char* kDeviceType = "device_type";
inline constexpr const char* kDeviceId = "device_id";
inline constexpr const char* kPollingAddress = "polling_address";
inline constexpr const char* kResponsePreambles = "response_preambles";
inline constexpr const char* kOperationCode = "parOperationCode";

// Both enumerations have the one entry the description gives the device.
inline constexpr const char* kIdentity[] = {kManufacturerId, kDeviceType};

}  // namespace ddc::sim
