#pragma once
// What one exchange costs on an FSK loop: every byte of the request and of its reply, their
// preambles included, sent at the line's rate, plus a turnaround each way (the device starts its
// reply, then the master its next request).

#include <chrono>
#include <cstddef>

namespace ddc::hart {

// A character on the loop: start bit, 8 data bits, odd parity, stop bit.
inline constexpr int kBitsPerByte = 11;
// The quiet time between the end of one frame and the start of the next.
inline constexpr std::chrono::milliseconds kTurnaround{20};
// The rate of a HART FSK loop, bits a second.
inline constexpr int kFskBaud = 1200;

using LineSeconds = std::chrono::duration<double>;

// Frame bytes exclude their preambles, which are counted apart.
constexpr LineSeconds FskLineTime(std::size_t request_bytes, std::size_t reply_bytes, int request_preambles,
                                  int reply_preambles, int baud) {
  const auto bytes = static_cast<double>(request_bytes + reply_bytes) + request_preambles + reply_preambles;
  return LineSeconds(bytes * kBitsPerByte / baud) + 2 * kTurnaround;
}

}  // namespace ddc::hart
