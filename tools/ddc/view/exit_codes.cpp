#include "exit_codes.h"

#include "ddc/host/item.h"
#include "host/device/link.h"
#include "host/sim/transmitter.h"
#include "host/transport/transport.h"
#include "refusal.h"

namespace ddc::tool {

// A device error says whether the device refused or did not answer (a request the host would not
// build is its refusal: nothing was sent). Any other HostError that reaches here came from the
// device or its link: the host's own checks of names and values are Refusals by then.
int ExitCodeOf(const std::exception& failure) {
  if (dynamic_cast<const RefusedNow*>(&failure) || dynamic_cast<const DeviceRefused*>(&failure))
    return exit_code::kRefused;
  if (dynamic_cast<const Refusal*>(&failure) || dynamic_cast<const sim::StateError*>(&failure))
    return exit_code::kBadInput;
  if (dynamic_cast<const RunAborted*>(&failure)) return exit_code::kAborted;
  if (const auto* device = dynamic_cast<const refhost::DeviceError*>(&failure))
    return device->GetKind() == refhost::DeviceError::Kind::kCommunication ? exit_code::kNoCommunication
                                                                           : exit_code::kRefused;
  if (dynamic_cast<const host::HostError*>(&failure) || dynamic_cast<const transport::TransportError*>(&failure))
    return exit_code::kNoCommunication;
  return exit_code::kFailed;
}

}  // namespace ddc::tool
