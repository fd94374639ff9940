/*
 * Builds HART wire frames from Frame values and parses them back. EncodeFrame writes preambles,
 * delimiter, address, command, byte count, data and an XOR checksum over everything after the
 * preambles. DecodeFrame reverses this and reads each field through FrameReader, so a short frame
 * throws FrameError instead of reading past its end. The address helpers clamp fields to the bits
 * the wire carries, and MakeReply and StatusOf put and read the two status bytes at the front of a
 * reply's data.
 */
#include "host/hart/frame.h"

#include <algorithm>

namespace ddc::hart {

namespace {

// Delimiter bits: long address, expansion-byte count, physical layer and frame type. The first
// address byte holds the master and burst bits above six address bits.
constexpr std::uint8_t kLongAddressBit = 0x80;
constexpr std::uint8_t kExpansionBits = 0x60;
constexpr std::uint8_t kPhysicalLayerBits = 0x18;
constexpr std::uint8_t kFrameTypeBits = 0x07;
constexpr std::uint8_t kMasterBit = 0x80;
constexpr std::uint8_t kBurstBit = 0x40;
constexpr std::uint8_t kAddressBits = 0x3F;

bool KnownType(std::uint8_t type) {
  return type == static_cast<std::uint8_t>(FrameType::kBurst) ||
         type == static_cast<std::uint8_t>(FrameType::kRequest) ||
         type == static_cast<std::uint8_t>(FrameType::kReply);
}

// Masking to six bits keeps a polling address or manufacturer id above 63 out of the master and
// burst bits.
std::uint8_t FirstAddressByte(const Address& a, std::uint8_t address_bits) {
  return static_cast<std::uint8_t>((a.primary_master ? kMasterBit : 0) | (a.burst_mode ? kBurstBit : 0) |
                                   (address_bits & kAddressBits));
}

// One byte for a short address; five for a long one, with the device id high byte first.
void PutAddress(Bytes& out, const Address& a) {
  if (!a.is_long) {
    out.push_back(FirstAddressByte(a, a.polling_address));
    return;
  }
  out.push_back(FirstAddressByte(a, a.manufacturer_id));
  out.push_back(a.device_type);
  out.push_back(static_cast<std::uint8_t>(a.device_id >> 16));
  out.push_back(static_cast<std::uint8_t>(a.device_id >> 8));
  out.push_back(static_cast<std::uint8_t>(a.device_id));
}

Address GetAddress(FrameReader& in, bool is_long) {
  Address a;
  a.is_long = is_long;
  const auto first = in.Byte("address");
  a.primary_master = (first & kMasterBit) != 0;
  a.burst_mode = (first & kBurstBit) != 0;
  if (!is_long) {
    a.polling_address = first & kAddressBits;
    return a;
  }
  a.manufacturer_id = first & kAddressBits;
  const auto rest = in.Take(4, "long address");
  a.device_type = rest[0];
  a.device_id = static_cast<std::uint32_t>(rest[1]) << 16 | static_cast<std::uint32_t>(rest[2]) << 8 | rest[3];
  return a;
}

// Longitudinal parity, the XOR of all bytes: 0x02, 0x80, 0x00 and 0x00 give 0x82.
std::uint8_t Checksum(ByteView bytes) {
  std::uint8_t sum = 0;
  for (auto b : bytes) sum ^= b;
  return sum;
}

}  // namespace

// Polling address 65 becomes 1, since only six bits are kept.
Address Address::Short(std::uint8_t polling) {
  Address a;
  a.polling_address = polling & kAddressBits;
  return a;
}

Address Address::Long(std::uint8_t manufacturer, std::uint8_t type, std::uint32_t id) {
  Address a;
  a.is_long = true;
  a.manufacturer_id = manufacturer & kAddressBits;
  a.device_type = type;
  a.device_id = id & 0xFFFFFF;
  return a;
}

bool Address::SameDevice(const Address& o) const {
  if (is_long != o.is_long) return false;
  if (!is_long) return polling_address == o.polling_address;
  return manufacturer_id == o.manufacturer_id && device_type == o.device_type && device_id == o.device_id;
}

// Only the long all-zero address counts; short address 0 is no broadcast.
bool Address::IsBroadcast() const { return SameDevice(Long(0, 0, 0)); }

std::string Address::ToString() const {
  if (!is_long) return "polling address " + std::to_string(polling_address);
  return "long address " + HexByte(manufacturer_id) + "/" + HexByte(device_type) + "/" + std::to_string(device_id);
}

// Both limits are checked before any byte is built; at most 255 data bytes keeps the count within
// its one byte.
Bytes EncodeFrame(const Frame& frame, int preambles) {
  if (preambles < 0 || preambles > kMaxPreambles)
    throw FrameError("preamble count " + std::to_string(preambles) + " outside 0.." + std::to_string(kMaxPreambles));
  if (frame.data.size() > kMaxDataBytes)
    throw FrameError("data of " + std::to_string(frame.data.size()) + " bytes exceeds " +
                     std::to_string(kMaxDataBytes));
  Bytes out(static_cast<std::size_t>(preambles), kPreamble);
  // The checksum starts at the delimiter and leaves the preambles out.
  const auto start = out.size();
  out.push_back(static_cast<std::uint8_t>((frame.address.is_long ? kLongAddressBit : 0) |
                                          static_cast<std::uint8_t>(frame.type)));
  PutAddress(out, frame.address);
  out.push_back(frame.command);
  out.push_back(static_cast<std::uint8_t>(frame.data.size()));
  out.insert(out.end(), frame.data.begin(), frame.data.end());
  out.push_back(Checksum(ByteView(out).subspan(start)));
  return out;
}

Frame DecodeFrame(ByteView wire) {
  // Any number of leading 0xFF bytes is skipped, and none is required.
  std::size_t start = 0;
  while (start < wire.size() && wire[start] == kPreamble) ++start;
  const auto body = wire.subspan(start);
  FrameReader in(body);
  const auto delimiter = in.Byte("delimiter");
  const auto type = static_cast<std::uint8_t>(delimiter & kFrameTypeBits);
  // Expansion and physical-layer bits must be clear, so expansion bytes are never parsed.
  if ((delimiter & (kExpansionBits | kPhysicalLayerBits)) != 0 || !KnownType(type))
    throw FrameError("invalid delimiter " + HexByte(delimiter));
  Frame frame;
  frame.type = static_cast<FrameType>(type);
  frame.address = GetAddress(in, (delimiter & kLongAddressBit) != 0);
  frame.command = in.Byte("command");
  const auto count = in.Byte("byte count");
  const auto data = in.Take(count, "data");
  frame.data.assign(data.begin(), data.end());
  // The checksum covers the delimiter through the data, which ends at this position.
  const auto checked = in.Position();
  const auto checksum = in.Byte("checksum");
  if (checksum != Checksum(body.first(checked)))
    throw FrameError("checksum " + HexByte(checksum) + " does not match " + HexByte(Checksum(body.first(checked))));
  if (in.Remaining() != 0) throw FrameError("unexpected bytes after the checksum: " + std::to_string(in.Remaining()));
  // Replies must carry the two status bytes, so StatusOf and readers of the first two data bytes
  // can rely on them.
  if (frame.type == FrameType::kReply && frame.data.size() < kReplyStatusBytes)
    throw FrameError("reply of " + std::to_string(frame.data.size()) + " data bytes lacks its two status bytes");
  return frame;
}

// The reply goes to the request's address and command, with the status bytes ahead of the data.
Frame MakeReply(const Frame& request, ReplyStatus status, ByteView data) {
  Bytes bytes(kReplyStatusBytes + data.size());
  bytes[0] = status.response_code;
  bytes[1] = status.device_status;
  std::copy(data.begin(), data.end(), bytes.begin() + kReplyStatusBytes);
  return {FrameType::kReply, request.address, request.command, std::move(bytes)};
}

ReplyStatus StatusOf(const Frame& reply) {
  if (reply.type != FrameType::kReply || reply.data.size() < kReplyStatusBytes)
    throw FrameError("frame for command " + std::to_string(reply.command) + " is no reply");
  return {reply.data[0], reply.data[1]};
}

}  // namespace ddc::hart
