/*
 * Times HART exchanges as an FSK line would carry them: LineTime counts each frame's bytes without
 * preambles and its preambles at no fewer than a floor, and hands both to hart::FskLineTime.
 * FskLine holds each answer back until that line time has passed since the request came;
 * MeteredLink and MeteredDevice instead add the line time, the byte counts and the real time taken
 * into LineStats through Count. MeteredDevice guards its stats with a mutex so Stats can be read
 * from another thread.
 */
#include "host/transport/fsk_line.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <string>
#include <thread>

namespace ddc::transport {

namespace {

// The preambles are what WithoutPreambles strips from the front.
int LeadingPreambles(hart::ByteView frame) {
  return static_cast<int>(frame.size() - hart::WithoutPreambles(frame).size());
}

// Each frame with at least the fewest preambles given for it.
hart::LineSeconds LineTime(hart::ByteView request, const std::optional<hart::Bytes>& reply, int least_request_preambles,
                           int least_reply_preambles, int baud) {
  // A HART-IP request carries no preambles, so with a floor of 5 it counts 5.
  const int request_preambles = std::max(LeadingPreambles(request), least_request_preambles);
  const auto request_bytes = hart::WithoutPreambles(request).size();
  // An unanswered request counts no reply bytes and no reply preambles.
  if (!reply) return hart::FskLineTime(request_bytes, 0, request_preambles, 0, baud);
  const int reply_preambles = std::max(LeadingPreambles(*reply), least_reply_preambles);
  return hart::FskLineTime(request_bytes, hart::WithoutPreambles(*reply).size(), request_preambles, reply_preambles,
                           baud);
}

void Count(LineStats& stats, hart::ByteView request, const std::optional<hart::Bytes>& reply,
           int least_request_preambles, std::chrono::steady_clock::duration took) {
  ++stats.exchanges;
  stats.request_bytes += hart::WithoutPreambles(request).size();
  if (reply) stats.reply_bytes += hart::WithoutPreambles(*reply).size();
  // The reply's floor is always hart::kMinPreambles, and the rate is the one kept in the stats.
  stats.line += LineTime(request, reply, least_request_preambles, hart::kMinPreambles, stats.baud);
  stats.elapsed += took;
}

}  // namespace

int ParseBaud(std::string_view text) {
  int baud = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), baud);
  // The end check rejects trailing text such as "1200x"; "300" passes, "299" does not.
  if (error != std::errc() || end != text.data() + text.size() || baud < kMinBaud || baud > kMaxBaud)
    throw std::invalid_argument("baud \"" + std::string(text) + "\" is no rate from " + std::to_string(kMinBaud) +
                                " to " + std::to_string(kMaxBaud));
  return baud;
}

std::optional<hart::Bytes> FskLine::Handle(hart::ByteView request) {
  const auto start = std::chrono::steady_clock::now();
  // The device's own time counts toward the cost: the sleep is measured from the start, and a
  // device slower than the line gets no extra wait.
  auto reply = device_.Handle(request);
  // The preamble count is asked on each request, so it follows the device's setting as it changes.
  const auto cost = LineTime(request, reply, request_preambles_(), hart::kMinPreambles, baud_);
  std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(cost));
  return reply;
}

std::optional<hart::Bytes> MeteredLink::Exchange(hart::ByteView request) {
  const auto start = std::chrono::steady_clock::now();
  auto reply = link_.Exchange(request);
  // MeteredLink uses the rate already in the stats, hart::kFskBaud unless the caller set another.
  Count(stats_, request, reply, hart::kMinPreambles, std::chrono::steady_clock::now() - start);
  return reply;
}

MeteredDevice::MeteredDevice(FrameHandler& device, int baud, FskLine::Preambles request_preambles)
    : device_(device), request_preambles_(std::move(request_preambles)) {
  stats_.baud = baud;
}

std::optional<hart::Bytes> MeteredDevice::Handle(hart::ByteView request) {
  const auto start = std::chrono::steady_clock::now();
  auto reply = device_.Handle(request);
  // The device runs outside the lock, so a slow answer never holds up Stats; only the counting is
  // guarded.
  const auto took = std::chrono::steady_clock::now() - start;
  const std::lock_guard lock(mutex_);
  Count(stats_, request, reply, request_preambles_(), took);
  return reply;
}

LineStats MeteredDevice::Stats() const {
  const std::lock_guard lock(mutex_);
  // A copy taken under the lock, so a reader never sees a half-counted exchange.
  return stats_;
}

}  // namespace ddc::transport
