#include "host/transport/open.h"

#include <stdexcept>
#include <string>

namespace ddc::transport {

namespace {

using Opener = std::unique_ptr<Transport> (*)(std::string_view rest, FrameHandler* simulated, const LinkOptions&);

struct Scheme {
  std::string_view prefix;
  Opener open;
};

constexpr Scheme kSchemes[] = {
    {"hartip://",
     [](std::string_view rest, FrameHandler*, const LinkOptions& o) -> std::unique_ptr<Transport> {
       return std::make_unique<HartIpClient>(hartip::ParseEndpoint(rest), hartip::Protocol::kTcp, o.hartip);
     }},
    {"hartip+udp://",
     [](std::string_view rest, FrameHandler*, const LinkOptions& o) -> std::unique_ptr<Transport> {
       return std::make_unique<HartIpClient>(hartip::ParseEndpoint(rest), hartip::Protocol::kUdp, o.hartip);
     }},
    {"serial:",
     [](std::string_view rest, FrameHandler*, const LinkOptions& o) -> std::unique_ptr<Transport> {
       if (rest.empty()) throw std::invalid_argument("serial: needs the path of a port");
       return std::make_unique<SerialModem>(std::string(rest), o.serial);
     }},
};

}  // namespace

std::unique_ptr<Transport> Open(std::string_view uri, FrameHandler* simulated, const LinkOptions& options) {
  if (uri == kSimulatedDevice) {
    if (!simulated) throw std::invalid_argument("sim needs the simulated device");
    return std::make_unique<InMemoryTransport>(*simulated);
  }
  for (const auto& scheme : kSchemes)
    if (uri.starts_with(scheme.prefix)) return scheme.open(uri.substr(scheme.prefix.size()), simulated, options);
  throw std::invalid_argument("unknown device \"" + std::string(uri) +
                              "\": use sim, hartip://HOST[:PORT], hartip+udp://HOST[:PORT] or serial:PATH");
}

}  // namespace ddc::transport
