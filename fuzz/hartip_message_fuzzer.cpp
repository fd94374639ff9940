// Any bytes as a HART-IP stream: each message the parser frames goes to a server session, whose
// device decodes the frame it carries and answers it.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/hart/frame.h"
#include "host/transport/hartip.h"
#include "host/transport/hartip_session.h"

namespace {

using namespace ddc;

class EchoDevice final : public transport::FrameHandler {
 public:
  std::optional<hart::Bytes> Handle(hart::ByteView request) override {
    try {
      return hart::EncodeFrame(hart::MakeReply(hart::DecodeFrame(request), {0, 0}));
    } catch (const hart::FrameError&) {
      return std::nullopt;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EchoDevice device;
  transport::hartip::SessionSlots slots(1);
  transport::hartip::ServerSession session(device, slots);
  hart::ByteView rest(data, size);
  while (true) {
    const auto parsed = transport::hartip::Parse(rest);
    session.Handle(parsed);
    if (parsed.kind != transport::hartip::Parsed::Kind::kMessage) return 0;
    rest = rest.subspan(parsed.size);
  }
}
