// Any bytes as a HART frame: decoded or refused with a FrameError, never read past; a frame that
// decodes encodes back to bytes that decode to the same frame.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/hart/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ddc::hart;
  Frame frame;
  try {
    frame = DecodeFrame(ByteView(data, size));
  } catch (const FrameError&) {
    return 0;
  }
  const Frame again = DecodeFrame(EncodeFrame(frame, kMinPreambles));
  if (again.type != frame.type || again.command != frame.command || again.data != frame.data ||
      !again.address.SameDevice(frame.address))
    std::abort();
  return 0;
}
