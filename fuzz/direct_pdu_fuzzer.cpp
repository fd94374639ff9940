// Any bytes as the body of a direct PDU: decoded or refused with a CodecError, never read past; a
// body that decodes encodes back to itself, and its commands performed on a device that echoes
// each frame give a response that decodes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "host/hart/frame.h"
#include "host/transport/hartip_direct.h"

namespace {

using namespace ddc;

// What fits a reply beside its response code and device status.
constexpr std::size_t kMaxEchoed = hart::kMaxDataBytes - hart::kReplyStatusBytes;

class EchoDevice final : public transport::FrameHandler {
 public:
  std::optional<hart::Bytes> Handle(hart::ByteView request) override {
    const auto frame = hart::DecodeFrame(request);
    const hart::ByteView echoed(frame.data.data(), std::min<std::size_t>(frame.data.size(), kMaxEchoed));
    const hart::Bytes identity(14, 0);
    return hart::EncodeFrame(hart::MakeReply(frame, {0, 0}, frame.command == 0 ? hart::ByteView(identity) : echoed));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ddc::transport::hartip;
  const hart::ByteView body(data, size);
  DirectPdu pdu;
  try {
    pdu = DecodeDirectPdu(body);
  } catch (const hart::CodecError&) {
    return 0;
  }
  const auto again = EncodeDirectPdu(pdu);
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  EchoDevice device;
  DirectDevice direct(device);
  const auto response = direct.Perform(pdu, [](std::uint16_t command) { return command % 2 == 0; });
  if (response.commands.size() != pdu.commands.size()) std::abort();
  DecodeDirectPdu(EncodeDirectPdu(response));
  return 0;
}
