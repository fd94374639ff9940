#pragma once
// The one way a host picks its device link from text, as the tool's --device takes it.

#include <memory>
#include <string_view>

#include "host/transport/hartip_client.h"
#include "host/transport/serial.h"
#include "host/transport/transport.h"

namespace ddc::transport {

// The device text of the simulated transmitter in the caller's process.
inline constexpr std::string_view kSimulatedDevice = "sim";

struct LinkOptions {
  HartIpOptions hartip;
  SerialOptions serial;
};

// "sim" (the device the caller gives, in memory), "hartip://HOST[:PORT]" (TCP),
// "hartip+udp://HOST[:PORT]" or "serial:PATH". std::invalid_argument for any other text and for
// "sim" without a device; TransportError when a serial port cannot be opened. HART-IP links
// connect on their first exchange.
std::unique_ptr<Transport> Open(std::string_view uri, FrameHandler* simulated = nullptr,
                                const LinkOptions& options = {});

}  // namespace ddc::transport
