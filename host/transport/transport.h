#pragma once
// The device side of a host: one request frame out, the reply frame back, or nothing when the
// device stays silent. Frames are wire bytes with their preambles, so any link can carry them;
// one that has no use for preambles (HART-IP) drops the leading 0xFF bytes.

#include <optional>
#include <stdexcept>

#include "host/hart/bytes.h"

namespace ddc::transport {

// How often a master sends a request before it gives up on an answer.
inline constexpr int kDefaultTries = 3;

// A link that cannot carry the exchange: no connection, no answer from a gateway, a refusal.
// A device that stays silent is no error: Exchange answers nothing.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // The reply to `request`, or nothing after the link's time-out.
  virtual std::optional<hart::Bytes> Exchange(hart::ByteView request) = 0;
};

// A field device as a link sees it: frames in, frames out.
class FrameHandler {
 public:
  virtual ~FrameHandler() = default;
  // The reply to `request`, or nothing when the device does not answer.
  virtual std::optional<hart::Bytes> Handle(hart::ByteView request) = 0;
};

// Serves a device to the masters of a link until stopped.
class Server {
 public:
  virtual ~Server() = default;
  // Serves until Stop; then the link is closed.
  virtual void Run() = 0;
  // From any thread, a signal handler's thread included; Run returns soon after.
  virtual void Stop() = 0;
};

// Hands every request straight to a device in the same process.
class InMemoryTransport final : public Transport {
 public:
  explicit InMemoryTransport(FrameHandler& device) : device_(device) {}
  std::optional<hart::Bytes> Exchange(hart::ByteView request) override { return device_.Handle(request); }

 private:
  FrameHandler& device_;
};

}  // namespace ddc::transport
