#include "host/device/identity.h"

#include "host/hart/values.h"

namespace ddc::refhost {

namespace {

std::int64_t Integer(const ReferenceHost& host, const char* name) {
  return hart::WholeOf(host.Value(name)).value_or(0);
}

}  // namespace

hart::Address LongAddressOf(const ReferenceHost& host) {
  return hart::Address::Long(static_cast<std::uint8_t>(Integer(host, kManufacturerId)),
                             static_cast<std::uint8_t>(Integer(host, kDeviceType)),
                             static_cast<std::uint32_t>(Integer(host, kDeviceId)));
}

}  // namespace ddc::refhost
