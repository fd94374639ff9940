#pragma once
// The one way a host picks its device link from text, as the tool's --device takes it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/device/addressing.h"
#include "host/transport/hartip_client.h"
#include "host/transport/serial.h"
#include "host/transport/transport.h"

namespace ddc::transport {

// The device text of the simulated transmitter in the caller's process.
inline constexpr std::string_view kSimulatedDevice = "sim";

// The settings of the simulated transmitter, by name.
using DeviceSettings = std::map<std::string, std::string, std::less<>>;

// The settings "sim?NAME=VALUE&NAME=VALUE..." gives the simulated transmitter (none for "sim"),
// nothing for any other device. std::invalid_argument for a setting without a name or a value,
// or one given twice; what a name means is the caller's.
std::optional<DeviceSettings> SimulatedDeviceSettings(std::string_view uri);

// A device text: its link, and the device chosen behind it by what follows a '#'.
struct DeviceUri {
  std::string_view link;
  refhost::DeviceChoice device;
};

// "LINK#poll=N", "LINK#tag=TAG", "LINK#id=HEX" (see refhost::ParseDeviceChoice), or LINK alone for
// polling address 0. std::invalid_argument for a malformed choice.
DeviceUri ParseDeviceUri(std::string_view uri);

struct LinkOptions {
  HartIpOptions hartip;
  SerialOptions serial;
};

// "sim" or "sim?..." (the device the caller gives, in memory), "hartip://HOST[:PORT]" (TCP),
// "hartip+udp://HOST[:PORT]" or "serial:PATH", each with a device choice after '#' or without (the
// link alone is opened). std::invalid_argument for any other text and for "sim" without a device; TransportError when a serial port cannot be opened. HART-IP links
// connect on their first exchange.
std::unique_ptr<Transport> Open(std::string_view uri, FrameHandler* simulated = nullptr,
                                const LinkOptions& options = {});

}  // namespace ddc::transport
