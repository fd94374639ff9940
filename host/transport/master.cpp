/*
 * Wraps one request in a frame, sends it over the link, decodes what comes back and checks that it
 * is a reply to the same command from the addressed device.
 */
#include "host/transport/master.h"

namespace ddc::transport {

std::optional<hart::Frame> Master::Exchange(const hart::Address& to, std::uint8_t command, hart::ByteView data) {
  const hart::Frame request{hart::FrameType::kRequest, to, command, hart::Bytes(data.begin(), data.end())};
  const auto wire = link_.Exchange(hart::EncodeFrame(request, preambles_));
  // No bytes from the link means no answer rather than an error; each check below throws
  // FrameError instead.
  if (!wire) return std::nullopt;
  auto reply = hart::DecodeFrame(*wire);
  if (reply.type != hart::FrameType::kReply) throw hart::FrameError("the answer is no reply frame");
  if (reply.command != command)
    throw hart::FrameError("reply to command " + std::to_string(reply.command) + " instead of " + std::to_string(command));
  // A broadcast is answered from the device's own address.
  if (!to.IsBroadcast() && !reply.address.SameDevice(to))
    throw hart::FrameError("reply from " + reply.address.ToString() + " instead of " + to.ToString());
  return reply;
}

}  // namespace ddc::transport
