// A loop that takes real time: what an exchange costs on an FSK line, the simulated transmitter
// behind such a line, the settings of its device text, and the count a host keeps.

#include <gtest/gtest.h>

#include <chrono>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/hart/frame.h"
#include "host/hart/line_time.h"
#include "host/transport/fsk_line.h"
#include "host/transport/master.h"
#include "host/transport/open.h"
#include "tools/ddc/view/connection.h"

namespace fsk_line_test {

namespace {

using namespace ddc;
using hart::Address;
using hart::FskLineTime;

// Each case adds both frames to their preambles, charges 11 bits a byte at the baud rate and adds
// a fixed 0.040 s; for example, 5 + 5 request bytes and 19 + 5 reply bytes make 34, and 34 × 11 /
// 1200 = 0.3117 s, plus 0.040 gives 0.3517 s.
TEST(FskLineTime, CountsElevenBitsAByteAndATurnaroundEachWay) {
  // Command 0 to polling address 0 and its reply of 12 data bytes: 5 and 19 frame bytes.
  const hart::Frame request{hart::FrameType::kRequest, Address::Short(0), 0, {}};
  // The reply carries status bytes 0 and 0 ahead of its 12 data bytes. With no preambles it
  // encodes to 19 bytes: delimiter, address, command, byte count, two status bytes, twelve data
  // bytes and a checksum.
  const auto reply = hart::MakeReply(request, {0, 0}, hart::Bytes(12));
  ASSERT_EQ(hart::EncodeFrame(request, 0).size(), 5u);
  ASSERT_EQ(hart::EncodeFrame(reply, 0).size(), 19u);
  struct Case {
    std::size_t request, reply;
    int request_preambles, reply_preambles, baud;
    double seconds;
  };
  const Case cases[] = {
      {5, 19, 5, 5, 1200, 34 * 11 / 1200.0 + 0.040},
      {5, 19, 20, 5, 1200, 49 * 11 / 1200.0 + 0.040},
      {5, 19, 5, 5, 2400, 34 * 11 / 2400.0 + 0.040},
      {9, 0, 5, 0, 1200, 14 * 11 / 1200.0 + 0.040},  // unanswered
  };
  // The unanswered case passes no reply bytes and no reply preambles, yet the 0.040 s is still
  // charged: 14 × 11 / 1200 + 0.040 ≈ 0.168 s.
  for (const auto& c : cases)
    EXPECT_NEAR(FskLineTime(c.request, c.reply, c.request_preambles, c.reply_preambles, c.baud).count(), c.seconds,
                1e-9)
        << c.request << " " << c.reply << " " << c.request_preambles << " " << c.baud;
}

TEST(FskLine, TheSimulatedDeviceTakesTheLinesTimeAndTheHostCountsIt) {
  auto stats = std::make_shared<transport::LineStats>();
  tool::DeviceOptions options;
  // The text after the question mark sets the simulated transmitter's baud rate, which the stats
  // then report as their baud.
  options.device = "sim?baud=1200";
  options.stats = stats;
  tool::Connection connection(CreateDataModel(), options);
  const auto start = std::chrono::steady_clock::now();
  // The wall-clock span covers the whole run, identification included, so it can be set against
  // the line time the host counted.
  connection.Run([&] { connection.Access().Read(names::tag); });
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(stats->baud, 1200);
  EXPECT_GE(stats->exchanges, 2);
  EXPECT_LE(stats->exchanges, 3) << "identified, then the tag's command";
  // Both ends count 5 preambles each way here, so the host's count is the device's delay.
  EXPECT_GE(took.count(), stats->line.count() - 0.005);
  EXPECT_LT(took.count(), stats->line.count() + 0.5) << "the host's own work, slower under the sanitizers";
  // A command-0 exchange alone costs 0.3517 s at 1200 baud, and the run makes at least two
  // exchanges.
  EXPECT_GT(stats->line.count(), 0.6);
  EXPECT_NEAR(stats->elapsed.count(), took.count(), 0.1);
}

TEST(FskLine, TheHostCountsEveryExchangeWithAtLeastTheFewestPreambles) {
  const auto description = CreateDataModel();
  sim::SimulatedTransmitter device(*description);
  transport::LineStats stats;
  transport::InMemoryTransport in_memory(device);
  // MeteredLink sits between the master and the in-memory transport, so it counts what the host
  // sends and receives. No baud or preamble count is given here, and the result matches 1200 baud
  // with 5 preambles each way.
  transport::MeteredLink metered(in_memory, stats);
  transport::Master master(metered);
  ASSERT_TRUE(master.Exchange(Address::Short(0), 0));
  EXPECT_EQ(stats.exchanges, 1);
  // Byte counts leave out preambles: 5 and 19 are the encoded frames alone.
  EXPECT_EQ(stats.request_bytes, 5u);
  EXPECT_EQ(stats.reply_bytes, 19u);
  EXPECT_NEAR(stats.line.count(), FskLineTime(5, 19, 5, 5, 1200).count(), 1e-9);
  // No device answers polling address 1, so Exchange returns false, but the request still adds an
  // exchange.
  EXPECT_FALSE(master.Exchange(Address::Short(1), 0));
  EXPECT_EQ(stats.exchanges, 2) << "an unanswered request is counted too";
}

// The device's side counts as the host's does, but with the preambles the device asks for, which
// a HART-IP request does not carry.
TEST(FskLine, TheDeviceCountsWhatItServedAtTheLinesRate) {
  const auto description = CreateDataModel();
  sim::SimulatedTransmitter device(*description);
  device.SetValue(names::request_preambles, 10);
  for (const int baud : {1200, 9600}) {
    // A new meter on each pass starts its counts from zero. The callback supplies the device's own
    // request-preamble setting, which is 10 here.
    transport::MeteredDevice metered(device, baud, [&] { return device.RequestPreambles(); });
    transport::InMemoryTransport in_memory(metered);
    transport::Master master(in_memory);
    ASSERT_TRUE(master.Exchange(Address::Short(0), 0));
    EXPECT_FALSE(master.Exchange(Address::Short(1), 0));
    const auto stats = metered.Stats();
    EXPECT_EQ(stats.baud, baud);
    EXPECT_EQ(stats.exchanges, 2) << "an unanswered request is counted too";
    // The two 5-byte requests, answered and unanswered, make 10 bytes; only the answered one adds
    // 19 reply bytes.
    EXPECT_EQ(stats.request_bytes, 10u);
    EXPECT_EQ(stats.reply_bytes, 19u);
    EXPECT_NEAR(stats.line.count(),
                (FskLineTime(5, 19, 10, 5, baud) + FskLineTime(5, 0, 10, 0, baud)).count(), 1e-9) << baud;
    EXPECT_GT(stats.elapsed.count(), 0);
  }
}

TEST(SimulatedDeviceText, TakesSettingsAfterAQuestionMark) {
  using Settings = transport::DeviceSettings;
  // A plain "sim" gives empty settings, while text naming another device gives an empty result
  // rather than an error.
  EXPECT_EQ(transport::SimulatedDeviceSettings("sim"), Settings{});
  EXPECT_EQ(transport::SimulatedDeviceSettings("sim?baud=1200&level-profile=sine:1,5,60"),
            (Settings{{"baud", "1200"}, {"level-profile", "sine:1,5,60"}}));
  // "simulator" is not read as "sim" plus more text: the prefix must end there or at a question
  // mark.
  EXPECT_FALSE(transport::SimulatedDeviceSettings("simulator"));
  EXPECT_FALSE(transport::SimulatedDeviceSettings("hartip://127.0.0.1"));
  // Each of these throws: an empty query, a key without "=", an empty key, an empty value, a key
  // given twice, or a trailing ampersand.
  for (const auto* bad : {"sim?", "sim?baud", "sim?=1200", "sim?baud=", "sim?baud=1&baud=2", "sim?baud=1&"})
    EXPECT_THROW(transport::SimulatedDeviceSettings(bad), std::invalid_argument) << bad;

  // SimulatedRunOf turns parsed settings into typed run values. It throws Refusal for an unknown
  // key, a baud that is not a number or lies outside its range (100 and 1000000 both fail), a
  // level that is not a number, or a profile whose first two numbers are reversed.
  const auto run = tool::SimulatedRunOf({{"baud", "9600"}, {"level", "3.5"}, {"level-profile", "ramp:1,5,60"}});
  EXPECT_EQ(run.baud, 9600);
  EXPECT_EQ(run.level, 3.5);
  ASSERT_TRUE(run.level_profile);
  EXPECT_EQ(run.level_profile->shape, sim::LevelProfile::Shape::kRamp);
  for (const Settings& bad : {Settings{{"speed", "1200"}}, Settings{{"baud", "12o0"}}, Settings{{"baud", "100"}},
                              Settings{{"baud", "1000000"}}, Settings{{"level", "high"}},
                              Settings{{"level-profile", "sine:5,1,60"}}})
    EXPECT_THROW(tool::SimulatedRunOf(bad), tool::Refusal) << bad.begin()->first << "=" << bad.begin()->second;
  tool::DeviceOptions slow;
  slow.device = "sim?baud=fast";
  // The bad baud is refused while the Connection is being built, before any exchange.
  EXPECT_THROW(tool::Connection(CreateDataModel(), slow), tool::Refusal);
}

}  // namespace

}  // namespace fsk_line_test
