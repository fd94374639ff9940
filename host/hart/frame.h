#pragma once
// HART token-passing frames: preambles, delimiter, short or long address, command, byte count,
// data and checksum. Requests go out as STX frames, replies come back as ACK frames whose data
// starts with the response code and the device status.

#include <cstdint>
#include <optional>
#include <string>

#include "ddc/hart_codes.h"
#include "host/hart/bytes.h"

namespace ddc::hart {

inline constexpr std::uint8_t kPreamble = 0xFF;
inline constexpr int kMinPreambles = 5;
inline constexpr int kMaxPreambles = 20;
inline constexpr std::size_t kMaxDataBytes = 255;

enum class FrameType : std::uint8_t { kBurst = 1, kRequest = 2, kReply = 6 };

// A short address is the polling address; a long one is manufacturer id (its low six bits),
// device type and the 24-bit device id. Master and burst bits travel in the first address byte.
struct Address {
  bool is_long = false;
  bool primary_master = true;
  bool burst_mode = false;
  std::uint8_t polling_address = 0;  // short: 0..63
  std::uint8_t manufacturer_id = 0;  // long: kept as the six bits the wire carries
  std::uint8_t device_type = 0;
  std::uint32_t device_id = 0;       // long: 24 bits

  static Address Short(std::uint8_t polling_address);
  static Address Long(std::uint8_t manufacturer_id, std::uint8_t device_type, std::uint32_t device_id);

  // The same field device, whatever master and burst bits say.
  bool SameDevice(const Address& other) const;
  // The long address of all zeros, to which every device listens for command 11.
  bool IsBroadcast() const;
  std::string ToString() const;
};

struct Frame {
  FrameType type = FrameType::kRequest;
  Address address;
  std::uint8_t command = 0;
  Bytes data;  // a reply's data starts with response code and device status
};

// Wire bytes with `preambles` leading 0xFF (0 for frames carried inside HART-IP).
Bytes EncodeFrame(const Frame& frame, int preambles = kMinPreambles);
// Skips leading preambles, then checks delimiter, address, byte count and checksum. Nothing may
// follow the checksum. Throws FrameError naming the fault.
Frame DecodeFrame(ByteView wire);
// The frame after its leading preambles.
ByteView WithoutPreambles(ByteView wire);
// The size of the frame whose delimiter comes first in `bytes`, once enough of it is there to
// tell (delimiter, address, command and byte count); FrameError for a byte that is no delimiter.
std::optional<std::size_t> FrameSize(ByteView bytes);

// The two status bytes at the front of a reply's data.
struct ReplyStatus {
  std::uint8_t response_code = 0;
  std::uint8_t device_status = 0;
};
inline constexpr std::size_t kReplyStatusBytes = 2;

Frame MakeReply(const Frame& request, ReplyStatus status, ByteView data = {});
// Throws FrameError for a frame that is no reply.
ReplyStatus StatusOf(const Frame& reply);

// --- Status codes ---------------------------------------------------------------------------

// A response-code byte with this bit carries communication-error bits instead of a response
// code (0x40 vertical parity, 0x20 overrun, 0x10 framing, 0x08 longitudinal parity, 0x02 buffer
// overflow).
inline constexpr std::uint8_t kCommErrorFlag = 0x80;
inline constexpr std::uint8_t kCommFraming = 0x10;
inline constexpr std::uint8_t kCommLongitudinalParity = 0x08;

// Warnings, as HART classes the response codes a command does not declare itself: the reply
// still carries the command's data.
constexpr bool IsWarningCode(std::uint8_t code) {
  return code == kResponseWarning || code == 14 || (code >= 24 && code <= 27) || code == 30 || code == 31 ||
         (code >= 96 && code <= 127);
}

}  // namespace ddc::hart
