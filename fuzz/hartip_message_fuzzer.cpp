// Any bytes as a HART-IP stream: each message the parser frames goes to a server session, whose
// device decodes the frame it carries and answers it. The server holds a read-only key and takes
// version 1 sessions too; a version 2 initiate is taken as secured at once, as after its handshake,
// so direct PDUs and the audit log are reached as well.

#include <cstddef>
#include <cstdint>
#include <memory>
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
  using namespace transport::hartip;
  static const auto slots = std::make_shared<const transport::PskSlots>(
      transport::PskSlots::Parse("reader 00112233445566778899aabbccddeeff ro", "keys"));
  EchoDevice device;
  ServerShared shared(device, 1, {},
                      {slots, SecurityMode::kOptional, [](std::uint16_t command) { return command > 3; }});
  ServerSession session(shared);
  hart::ByteView rest(data, size);
  while (true) {
    const auto parsed = Parse(rest);
    if (session.Handle(parsed).start_tls) session.Secured(&slots->All().front());
    if (parsed.kind != Parsed::Kind::kMessage) return 0;
    rest = rest.subspan(parsed.size);
  }
}
