#pragma once
// What the HART-IP client and server share of Asio. Internal: not installed, so that hosts
// building against the reference host need no Asio.

#include <asio.hpp>

#include "host/transport/hartip.h"
#include "host/transport/transport.h"

namespace ddc::transport {

// The first address a name resolves to; TransportError naming `what` when there is none.
template <typename Protocol>
typename Protocol::endpoint Resolve(asio::io_context& io, const hartip::Endpoint& at, const std::string& what) {
  typename Protocol::resolver resolver(io);
  std::error_code error;
  const auto found = resolver.resolve(at.host, std::to_string(at.port), error);
  if (error || found.empty()) throw TransportError("cannot " + what + " " + at.ToString() + ": " + error.message());
  return found.begin()->endpoint();
}

}  // namespace ddc::transport
