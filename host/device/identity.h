#pragma once
// The description's variables that identify a field device, as command 0 brings them, and the
// long address they make.

#include "ddc/item_names.h"
#include "host/hart/frame.h"
#include "host/reference_host.h"

namespace ddc::refhost {

inline constexpr const char* kManufacturerId = names::manufacturer_id;
inline constexpr const char* kDeviceType = names::device_type;
inline constexpr const char* kDeviceId = names::device_id;

// The long address of the device whose identity the host holds.
hart::Address LongAddressOf(const ReferenceHost& host);
// The long address of the device of that id with the manufacturer and device type the
// description describes (each the one entry of its enumeration).
hart::Address DescribedLongAddress(ReferenceHost& host, std::uint32_t device_id);

}  // namespace ddc::refhost
