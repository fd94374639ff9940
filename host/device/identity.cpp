/*
 * Builds long addresses from the identity variables. LongAddressOf uses the values the host holds.
 * DescribedLongAddress takes the first entry of the manufacturer and device-type enumerations,
 * with a device id from the caller.
 */
#include "host/device/identity.h"

#include "host/hart/values.h"

namespace ddc::refhost {

namespace {

// A value that WholeOf cannot make whole, such as an empty one, counts as 0.
std::int64_t Integer(const ReferenceHost& host, const char* name) {
  return hart::WholeOf(host.Value(name)).value_or(0);
}

// An empty enumeration gives 0. The entry's value is narrowed to a byte.
std::uint8_t FirstEntry(ReferenceHost& host, const char* name) {
  const auto& entries = host.BuildVariable(name)->Type()->EnumValues();
  return entries.empty() ? 0 : static_cast<std::uint8_t>(entries.front().first);
}

}  // namespace

hart::Address LongAddressOf(const ReferenceHost& host) {
  return hart::Address::Long(static_cast<std::uint8_t>(Integer(host, kManufacturerId)),
                             static_cast<std::uint8_t>(Integer(host, kDeviceType)),
                             static_cast<std::uint32_t>(Integer(host, kDeviceId)));
}

hart::Address DescribedLongAddress(ReferenceHost& host, std::uint32_t device_id) {
  return hart::Address::Long(FirstEntry(host, kManufacturerId), FirstEntry(host, kDeviceType), device_id);
}

}  // namespace ddc::refhost
