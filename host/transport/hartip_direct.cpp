/*
 * Encodes and decodes direct PDU bodies and carries out their commands on a device that takes
 * token-passing frames. Perform walks the request's commands in order and answers forbidden ones
 * itself. It sends the rest through Exchange, which encodes a frame for the FrameHandler and
 * decodes its reply. LongAddress learns the device's long address with command 0 at short address
 * 0 and caches it in address_ for later commands. A failed lookup is not cached, so the next
 * command tries again.
 */
#include "host/transport/hartip_direct.h"

#include <algorithm>

#include "host/transport/hartip.h"

namespace ddc::transport::hartip {

namespace {

// Where the long address lies in a command 0 reply's data: after response code, device status
// and the constant 254, manufacturer id and device type; the 3-byte device id at the end.
constexpr std::size_t kManufacturerAt = 3;
constexpr std::size_t kDeviceTypeAt = 4;
constexpr std::size_t kDeviceIdAt = 11;
constexpr std::size_t kIdentityBytes = kDeviceIdAt + 3;

// The response code goes in byte 0 and the data follows. Example: code 0 with data {7, 8} gives
// {0, 7, 8}.
DirectCommand Answered(std::uint16_t number, std::uint8_t response_code, hart::ByteView data = {}) {
  hart::Bytes answer(1 + data.size(), response_code);
  std::copy(data.begin(), data.end(), answer.begin() + 1);
  return {number, std::move(answer)};
}

}  // namespace

hart::Bytes EncodeDirectPdu(const DirectPdu& pdu) {
  // The check runs before anything is written.
  if (pdu.commands.size() > kMaxDirectCommands)
    throw hart::CodecError("a direct PDU carries at most " + std::to_string(kMaxDirectCommands) + " commands");
  hart::Bytes out{pdu.device_status, pdu.extended_status};
  for (const auto& command : pdu.commands) {
    // The byte count goes in one byte, so the data length is checked before the cast below.
    if (command.data.size() > hart::kMaxDataBytes)
      throw hart::CodecError("command " + std::to_string(command.number) + " carries more than 255 bytes");
    PutNumber(out, command.number, 2);
    out.push_back(static_cast<std::uint8_t>(command.data.size()));
    out.insert(out.end(), command.data.begin(), command.data.end());
  }
  return out;
}

DirectPdu DecodeDirectPdu(hart::ByteView body) {
  hart::FrameReader in(body);
  // A braced list is evaluated left to right, so device status is read before extended status.
  DirectPdu pdu{in.Byte("device status"), in.Byte("extended status"), {}};
  // A body of only the two status bytes is rejected.
  if (in.Remaining() == 0) throw hart::CodecError("a direct PDU without a command");
  while (in.Remaining() > 0) {
    // The check runs before each new command: exactly kMaxDirectCommands commands pass, and one
    // more throws.
    if (pdu.commands.size() == kMaxDirectCommands)
      throw hart::CodecError("a direct PDU carries at most " + std::to_string(kMaxDirectCommands) + " commands");
    const auto number = static_cast<std::uint16_t>(NumberOf(in.Take(2, "command number")));
    // The byte count is read first, then that many bytes. `data` views the body and is copied into
    // the command below.
    const auto data = in.Take(in.Byte("byte count"), "command data");
    pdu.commands.push_back({number, hart::Bytes(data.begin(), data.end())});
  }
  return pdu;
}

DirectPdu DirectDevice::Perform(const DirectPdu& request, const Allowed& allowed) {
  DirectPdu response;
  for (const auto& command : request.commands) {
    if (!allowed(command.number)) {
      response.commands.push_back(Answered(command.number, hart::kResponseAccessRestricted));
      continue;
    }
    // Only a number that fits one byte can become a frame's command byte. For larger numbers the
    // address is not even looked up.
    const auto address = command.number <= 0xFF ? LongAddress() : std::nullopt;
    const auto reply =
        address
            ? Exchange({hart::FrameType::kRequest, *address, static_cast<std::uint8_t>(command.number), command.data})
            : std::nullopt;
    // Silence, a lookup failure, and a reply too short for its status bytes all get the
    // communication-error flag.
    if (!reply || reply->data.size() < hart::kReplyStatusBytes) {
      response.commands.push_back(Answered(command.number, hart::kCommErrorFlag));
      continue;
    }
    // Each answered command overwrites this, so the response keeps the last reply's device status;
    // extended_status stays 0.
    response.device_status = reply->data[1];
    response.commands.push_back(
        Answered(command.number, reply->data[0], hart::ByteView(reply->data).subspan(hart::kReplyStatusBytes)));
  }
  return response;
}

std::optional<hart::Frame> DirectDevice::Exchange(const hart::Frame& request) {
  const auto reply = device_.Handle(hart::EncodeFrame(request, 0));
  if (!reply) return std::nullopt;
  // A reply that does not decode is treated like no reply.
  try {
    return hart::DecodeFrame(*reply);
  } catch (const hart::FrameError&) {
    return std::nullopt;
  }
}

std::optional<hart::Address> DirectDevice::LongAddress() {
  if (address_) return address_;
  const auto identity = Exchange({hart::FrameType::kRequest, hart::Address::Short(0), hart::kReadUniqueIdentifier, {}});
  // A reply needs a success code and at least 14 bytes, so the device id bytes 11 to 13 exist.
  if (!identity || identity->data.size() < kIdentityBytes || identity->data[0] != hart::kResponseSuccess)
    return std::nullopt;
  const auto& d = identity->data;
  address_ = hart::Address::Long(d[kManufacturerAt], d[kDeviceTypeAt],
                                 static_cast<std::uint32_t>(NumberOf(hart::ByteView(d).subspan(kDeviceIdAt, 3))));
  return address_;
}

}  // namespace ddc::transport::hartip
