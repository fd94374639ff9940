#pragma once
// A HART master on a transport: sends request frames and checks that what comes back is the
// reply to them.

#include <cstdint>
#include <optional>

#include "host/hart/frame.h"
#include "host/transport/transport.h"

namespace ddc::transport {

class Master {
 public:
  explicit Master(Transport& link, int preambles = hart::kMinPreambles) : link_(link), preambles_(preambles) {}

  // Nothing when the device does not answer; FrameError for a malformed reply or one that
  // answers another command or device.
  std::optional<hart::Frame> Exchange(const hart::Address& to, std::uint8_t command, hart::ByteView data = {});

 private:
  Transport& link_;
  int preambles_;
};

}  // namespace ddc::transport
