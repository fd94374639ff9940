#pragma once
// The device side of a host: one request frame out, the reply frame back, or nothing when the
// device stays silent. Frames are wire bytes with their preambles, so any link can carry them;
// one that has no use for preambles (HART-IP) drops the leading 0xFF bytes.

#include <optional>

#include "host/hart/bytes.h"

namespace ddc::transport {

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

// Hands every request straight to a device in the same process.
class InMemoryTransport final : public Transport {
 public:
  explicit InMemoryTransport(FrameHandler& device) : device_(device) {}
  std::optional<hart::Bytes> Exchange(hart::ByteView request) override { return device_.Handle(request); }

 private:
  FrameHandler& device_;
};

}  // namespace ddc::transport
