// The serial HART modem and the simulated transmitter served on a tty, each end on one side of a
// pseudo-terminal pair: the results of the in-memory link, retries, and frames found among noise,
// echo and preambles.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "host/hart/frame.h"
#include "host/transport/master.h"
#include "host/transport/open.h"
#include "host/transport/serial.h"
#include "pty_pair.h"
#include "transport_script.h"

namespace serial_transport_test {

namespace {

using namespace std::chrono_literals;
using ddc::hart::Address;
using ddc::hart::Bytes;
using ddc::transport::SerialModem;
using ddc::transport::SerialOptions;
using ddc::transport::SerialServer;

// For the tests of silence and of frames cut short; elsewhere the defaults leave a loaded machine
// time to answer.
const SerialOptions kQuick{100ms, 30ms, 3};

// The simulated transmitter serving the device side until the test ends.
class ServedOnTty {
 public:
  ServedOnTty() : server_(device.sim, pty_.ReleaseDevice(), kQuick), thread_([this] { server_.Run(); }) {}
  ~ServedOnTty() {
    server_.Stop();
    thread_.join();
  }
  const std::string& Path() const { return pty_.Path(); }

  transport_script::Device device;

 private:
  PtyPair pty_;
  SerialServer server_;
  std::thread thread_;
};

TEST(SerialLink, CarriesAHostsSessionWithTheResultsOfTheInMemoryLink) {
  ServedOnTty served;
  const auto link = ddc::transport::Open("serial:" + served.Path());
  transport_script::ExpectSameAsInMemory(*link, served.device);
}

TEST(SerialLink, TriesAgainWhileTheDeviceStaysSilent) {
  ServedOnTty served;
  SerialModem modem(served.Path());
  served.device.sim.FailAt(1, ddc::sim::Fault::NoAnswer());
  EXPECT_TRUE(ddc::transport::Master(modem).Exchange(Address::Short(0), 0));
  EXPECT_EQ(served.device.sim.Exchanges(), 2);

  SerialModem quick(served.Path(), kQuick);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ddc::transport::Master(quick).Exchange(Address::Short(5), 0));  // nobody there
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST(SerialLink, ServerPassesOverNoiseAndFramesCutShort) {
  ServedOnTty served;
  const auto fd = open(served.Path().c_str(), O_RDWR | O_NOCTTY);
  SerialModem modem(served.Path());  // sets the line up raw
  const auto command0 = ddc::hart::EncodeFrame({ddc::hart::FrameType::kRequest, Address::Short(0), 0, {}}, 5);
  const Bytes noise{0x00, 0x13, 0xFF, 0xFF, 0x7E};
  ASSERT_EQ(write(fd, noise.data(), noise.size()), static_cast<ssize_t>(noise.size()));
  ASSERT_EQ(write(fd, command0.data(), command0.size() - 2), static_cast<ssize_t>(command0.size() - 2));
  std::this_thread::sleep_for(100ms);  // longer than the gap between characters: lost
  close(fd);
  ddc::transport::Master master(modem);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(master.Exchange(Address::Short(0), 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, ddc::transport::kDefaultSerialReplyTimeout);  // at the first try
  EXPECT_EQ(served.device.sim.Exchanges(), 1);
}

// A device on the other end whose answer each test writes, for what a good one never sends.
class ScriptedLine : public testing::Test {
 protected:
  // Answers every request with `answer(request)`, as bytes, until the test ends.
  void Answer(std::function<Bytes(const Bytes&)> answer) {
    thread_ = std::thread([this, answer] {
      Bytes pending;
      while (!stop_) {
        pollfd in{pty_.Device(), POLLIN, 0};
        if (poll(&in, 1, 10) <= 0) continue;
        std::uint8_t chunk[256];
        const auto got = read(pty_.Device(), chunk, sizeof chunk);
        if (got <= 0) continue;
        pending.insert(pending.end(), chunk, chunk + got);
        const auto frame = ddc::hart::WithoutPreambles(pending);
        const auto size = ddc::hart::FrameSize(frame);
        if (!size || frame.size() < *size) continue;
        const auto reply = answer(Bytes(frame.begin(), frame.end()));
        pending.clear();
        ASSERT_EQ(write(pty_.Device(), reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
      }
    });
  }
  ~ScriptedLine() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  static Bytes ReplyTo(const Bytes& request) {
    return ddc::hart::EncodeFrame(ddc::hart::MakeReply(ddc::hart::DecodeFrame(request), {0, 0}, Bytes{42}), 7);
  }

  PtyPair pty_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(ScriptedLine, FindsTheReplyAfterItsOwnEchoNoiseAndPreambles) {
  Answer([](const Bytes& request) {
    Bytes line = request;  // the modem hears itself
    line.insert(line.end(), {0x00, 0x3C, 0x13});
    const auto reply = ReplyTo(request);
    line.insert(line.end(), reply.begin(), reply.end());
    return line;
  });
  SerialModem modem(pty_.Path());
  ddc::transport::Master master(modem);
  const auto reply = master.Exchange(Address::Long(53, 16, 7), 1);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->data, (Bytes{0, 0, 42}));
}

TEST_F(ScriptedLine, TriesAgainAfterAGarbledReply) {
  std::atomic<int> tries = 0;
  Answer([&](const Bytes& request) {
    auto reply = ReplyTo(request);
    if (++tries < 3) reply.back() ^= 0x01;  // a wrong checksum
    return reply;
  });
  SerialModem modem(pty_.Path());
  EXPECT_TRUE(ddc::transport::Master(modem).Exchange(Address::Long(53, 16, 7), 1));
  EXPECT_EQ(tries, 3);
}

TEST_F(ScriptedLine, ReportsAReplyGarbledInEveryTry) {
  std::atomic<int> tries = 0;
  Answer([&](const Bytes& request) {
    ++tries;
    auto reply = ReplyTo(request);
    reply.back() ^= 0x01;
    return reply;
  });
  SerialModem modem(pty_.Path());
  EXPECT_THROW(ddc::transport::Master(modem).Exchange(Address::Long(53, 16, 7), 1), ddc::hart::FrameError);
  EXPECT_EQ(tries, 3);
}

TEST(SerialModem, RefusesWhatIsNoTerminal) {
  EXPECT_THROW(SerialModem("/dev/null"), ddc::transport::TransportError);
  EXPECT_THROW(SerialModem("/nonexistent/tty"), ddc::transport::TransportError);
}

}  // namespace

}  // namespace serial_transport_test
