#pragma once
// A loop that takes real time, and a meter of what a host's exchanges cost on one.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>

#include "host/hart/frame.h"
#include "host/hart/line_time.h"
#include "host/transport/transport.h"

namespace ddc::transport {

// The slowest and fastest line a simulated device may be put behind, bits a second.
inline constexpr int kMinBaud = 300;
inline constexpr int kMaxBaud = 115200;

// A rate between kMinBaud and kMaxBaud; std::invalid_argument for any other text.
int ParseBaud(std::string_view text);

// A device behind an FSK line at `baud`: each answer comes as late as its request and reply take
// on the line (hart::FskLineTime). The request counts at least the preambles the device asks for
// (a HART-IP request carries none); the reply the preambles it carries. A request left unanswered
// costs its own bytes and the turnarounds.
class FskLine final : public FrameHandler {
 public:
  using Preambles = std::function<int()>;
  FskLine(FrameHandler& device, int baud, Preambles request_preambles)
      : device_(device), baud_(baud), request_preambles_(std::move(request_preambles)) {}
  std::optional<hart::Bytes> Handle(hart::ByteView request) override;

 private:
  FrameHandler& device_;
  int baud_;
  Preambles request_preambles_;
};

// What a host's exchanges cost: how many, the bytes of their frames (preambles aside), their time on
// an FSK line at `baud` (each frame with at least the fewest preambles), and the time they took here.
struct LineStats {
  int baud = hart::kFskBaud;
  int exchanges = 0;
  std::size_t request_bytes = 0;
  std::size_t reply_bytes = 0;
  hart::LineSeconds line{0};
  hart::LineSeconds elapsed{0};
};

// Counts every exchange of the link into stats.
class MeteredLink final : public Transport {
 public:
  MeteredLink(Transport& link, LineStats& stats) : link_(link), stats_(stats) {}
  std::optional<hart::Bytes> Exchange(hart::ByteView request) override;

 private:
  Transport& link_;
  LineStats& stats_;
};

// Counts every request a device is handed, answered or not, as the device's side of a link sees
// them: the request with at least the preambles the device asks for, its reply with at least the
// fewest. Stats may be asked from another thread while a server hands it requests.
class MeteredDevice final : public FrameHandler {
 public:
  MeteredDevice(FrameHandler& device, int baud, FskLine::Preambles request_preambles);
  std::optional<hart::Bytes> Handle(hart::ByteView request) override;
  LineStats Stats() const;

 private:
  FrameHandler& device_;
  FskLine::Preambles request_preambles_;
  mutable std::mutex mutex_;
  LineStats stats_;
};

}  // namespace ddc::transport
