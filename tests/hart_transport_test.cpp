// The device side of a host: the in-memory link and the master's checks on what comes back.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "host/hart/frame.h"
#include "host/transport/master.h"
#include "host/transport/transport.h"

namespace hart_transport_test {

namespace {

using namespace ddc::hart;
using ddc::transport::FrameHandler;
using ddc::transport::InMemoryTransport;
using ddc::transport::Master;

// A device whose answer each test writes; it records the last request it saw.
class ScriptedDevice : public FrameHandler {
 public:
  // Decodes every request before asking for an answer, so `seen` holds it even when no reply is
  // scripted.
  std::optional<Bytes> Handle(ByteView request) override {
    seen = DecodeFrame(request);
    // With no scripted answer the device stays silent; `Master::Exchange` then returns an empty
    // reply, as SilenceIsNoReply checks.
    if (!answer) return std::nullopt;
    return EncodeFrame(answer(*seen));
  }
  std::function<Frame(const Frame&)> answer;
  std::optional<Frame> seen;
};

const Address kDevice = Address::Long(181, 16, 0x000102);

TEST(HartTransport, CarriesTheRequestAndItsReply) {
  ScriptedDevice device;
  // Status bytes {0, 0x40} come before the payload byte 7, so the reply data reads {0, 0x40, 7}.
  device.answer = [](const Frame& request) { return MakeReply(request, {0, 0x40}, Bytes{7}); };
  InMemoryTransport link(device);
  Master master(link, 7);

  const auto reply = master.Exchange(kDevice, 174, Bytes{0x00, 0x19});
  ASSERT_TRUE(reply);
  EXPECT_EQ(StatusOf(*reply).device_status, 0x40);
  EXPECT_EQ(reply->data, (Bytes{0, 0x40, 7}));
  ASSERT_TRUE(device.seen);
  EXPECT_EQ(device.seen->type, FrameType::kRequest);
  EXPECT_TRUE(device.seen->address.SameDevice(kDevice));
  EXPECT_EQ(device.seen->data, (Bytes{0x00, 0x19}));
}

TEST(HartTransport, SilenceIsNoReply) {
  ScriptedDevice device;
  InMemoryTransport link(device);
  EXPECT_FALSE(Master(link).Exchange(kDevice, 0));
}

// Each answer is wrong in a different way: a frame typed as a request, a reply to command 3 when 1
// was sent, and a reply from another long address. Each must throw `FrameError`.
TEST(HartTransport, RefusesAnAnswerToSomethingElse) {
  ScriptedDevice device;
  InMemoryTransport link(device);
  Master master(link);
  const std::function<Frame(const Frame&)> wrong[] = {
      [](const Frame& r) { return Frame{FrameType::kRequest, r.address, r.command, {0, 0}}; },
      [](const Frame& r) { return MakeReply({FrameType::kRequest, r.address, 3, {}}, {0, 0}); },
      [](const Frame& r) { return MakeReply({FrameType::kRequest, Address::Long(181, 16, 9), r.command, {}}, {0, 0}); },
  };
  for (const auto& answer : wrong) {
    device.answer = answer;
    EXPECT_THROW(master.Exchange(kDevice, 1), FrameError);
  }
}

// The request goes to the all-zero long address, yet a reply from kDevice's own address is taken
// and its address is kept.
TEST(HartTransport, TakesTheAnswerToABroadcastFromTheDevicesOwnAddress) {
  ScriptedDevice device;
  device.answer = [](const Frame& r) { return MakeReply({FrameType::kRequest, kDevice, r.command, {}}, {0, 0}); };
  InMemoryTransport link(device);
  const auto reply = Master(link).Exchange(Address::Long(0, 0, 0), 11);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->address.SameDevice(kDevice));
}

}  // namespace

}  // namespace hart_transport_test
