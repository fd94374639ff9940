// The table read and write methods, run by the reference host against the simulated transmitter
// over HART-IP on TCP and UDP and over a pseudo-terminal pair, give what they give in memory: the
// same requests on the line, the same values shown and saved, the same table in host and device;
// and so does every other method of the description. A link lost at any exchange of either
// transfer ends it aborted, its abort method run.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device_fixture.h"
#include "host/device/access.h"
#include "host/transport/hartip_server.h"
#include "host/transport/open.h"
#include "host/transport/serial.h"
#include "pty_pair.h"

namespace methods_over_links_test {

namespace {

using ddc::host::DDValue;
using ddc::test::RecordingDisplay;
using ddc::test::Request;
namespace transport = ddc::transport;

constexpr int kPoints = 32;
constexpr int kLitres = 41;

std::string Level(int n) { return "LEInputLevelManual_1_" + std::to_string(n); }
std::string Volume(int n) { return "LE_InputVolume_1_" + std::to_string(n); }

enum class Kind { kMemory, kTcp, kUdp, kPty };

// Over UDP only time-outs tell that the server is gone; short ones keep a test short once it is.
transport::LinkOptions Hasty() {
  transport::LinkOptions options;
  options.hartip.reply_timeout = std::chrono::milliseconds(10);
  options.hartip.tries = 2;
  return options;
}

// The device behind a link of that kind: served on 127.0.0.1 or a pseudo-terminal until destroyed
// or dropped.
class LinkTo {
 public:
  LinkTo(Kind kind, transport::FrameHandler& device) : kind_(kind) {
    if (kind == Kind::kMemory) {
      link_ = std::make_unique<transport::InMemoryTransport>(device);
      return;
    }
    if (kind == Kind::kPty) {
      server_ = std::make_unique<transport::SerialServer>(device, pty_.ReleaseDevice());
      link_ = transport::Open("serial:" + pty_.Path());
    } else {
      transport::HartIpServerOptions options;
      options.listen = {"127.0.0.1", 0};
      options.protocol = kind == Kind::kTcp ? transport::hartip::Protocol::kTcp : transport::hartip::Protocol::kUdp;
      auto server = std::make_unique<transport::HartIpServer>(device, options);
      const auto scheme = kind == Kind::kTcp ? "hartip://127.0.0.1:" : "hartip+udp://127.0.0.1:";
      address_ = scheme + std::to_string(server->Port());
      link_ = transport::Open(address_);
      server_ = std::move(server);
    }
    thread_ = std::thread([this] { server_->Run(); });
  }
  ~LinkTo() {
    link_.reset();  // its session closes while the server still serves
    if (!server_) return;
    server_->Stop();
    thread_.join();
  }

  transport::Transport& Link() { return *link_; }
  // The device's side of the link goes away, as a server that stops or a port unplugged: the
  // server stops and closes its connections, its socket or its terminal. A UDP link learns it
  // only by waiting out its time-outs; from then on the host talks through a link with short
  // ones to the same port, which meets the same silence sooner. (The link before it closes its
  // session first, or it would wait for the answer to that too.)
  void Drop() {
    if (kind_ == Kind::kUdp) link_.reset();
    server_->Stop();
    thread_.join();
    server_.reset();
    if (kind_ == Kind::kUdp) link_ = transport::Open(address_, nullptr, Hasty());
  }

 private:
  Kind kind_;
  std::string address_;
  PtyPair pty_;
  std::unique_ptr<transport::Server> server_;
  std::unique_ptr<transport::Transport> link_;
  std::thread thread_;
};

// Keeps every request on its way over the link beneath.
class Recording final : public transport::Transport {
 public:
  explicit Recording(transport::Transport& link) : link_(link) {}
  std::optional<ddc::hart::Bytes> Exchange(ddc::hart::ByteView wire) override {
    const auto request = ddc::hart::DecodeFrame(wire);
    requests.push_back({request.command, request.data});
    return link_.Exchange(wire);
  }
  std::vector<Request> requests;

 private:
  transport::Transport& link_;
};

struct Outcome {
  std::vector<Request> requests;
  std::vector<std::pair<std::string, DDValue>> saved;
  std::vector<std::string> shown;
  std::vector<DDValue> host_table;
  std::string device_state;
};

// The device's table read into the host, then the host's own table written to the device.
Outcome ReadThenWriteTheTable(Kind kind) {
  const auto dm = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter device(*dm);
  device.SetValue("parCustomerUnit", kLitres);
  for (int n = 0; n < kPoints; ++n) {
    device.SetValue(Level(n), 0.25 * n);
    device.SetValue(Volume(n), 3.0 * n);
  }
  Outcome out;
  {
    LinkTo link(kind, device);
    Recording line(link.Link());
    ddc::refhost::ReferenceHost host(*dm);
    const auto display = std::make_shared<RecordingDisplay>();
    host.ShowRunsOn(display);
    host.AttachDevice(line);
    host.RunMethod("ReadTableFromDevice_StdLin");
    ddc::refhost::DeviceAccess(host).Write("parOperationCode", 100);
    for (int n = 0; n < kPoints; ++n) {
      host.SetValue(Level(n), 0.125 * n);
      host.SetValue(Volume(n), 2.0 * (kPoints - n));
    }
    host.RunMethod("WriteTableToDevice_StdLin");
    out = {line.requests, display->saved, display->shown, {}, {}};
    for (int n = 0; n < kPoints; ++n) {
      out.host_table.push_back(host.Value(Level(n)));
      out.host_table.push_back(host.Value(Volume(n)));
    }
  }
  out.device_state = device.ExportState();
  return out;
}

const Outcome& InMemory() {
  static const Outcome outcome = ReadThenWriteTheTable(Kind::kMemory);
  return outcome;
}

class MethodsOverLinks : public testing::TestWithParam<Kind> {};

TEST_P(MethodsOverLinks, TheTableReadAndWriteGiveTheResultsOfTheInMemoryLink) {
  const auto& expected = InMemory();
  ASSERT_GT(expected.requests.size(), 2u * kPoints);
  ASSERT_TRUE(expected.shown.empty());

  const auto got = ReadThenWriteTheTable(GetParam());
  EXPECT_EQ(got.requests, expected.requests);
  EXPECT_EQ(got.saved, expected.saved);
  EXPECT_EQ(got.shown, expected.shown);
  EXPECT_EQ(got.host_table, expected.host_table);
  EXPECT_EQ(got.device_state, expected.device_state);
}

// What one method run did: whether it ended aborted, what went over the line, what it saved and
// showed, and where it left the device.
struct MethodRun {
  std::string method;
  bool completed = false;
  std::vector<Request> requests;
  std::vector<std::pair<std::string, DDValue>> saved;
  std::vector<std::string> shown;
  std::string device_state;
};

// Every method of the description in registration order, one after the other against the one
// device, under an unlock code.
std::vector<MethodRun> RunEveryMethod(Kind kind) {
  const auto dm = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter device(*dm);
  LinkTo link(kind, device);
  Recording line(link.Link());
  ddc::refhost::ReferenceHost host(*dm);
  host.AttachDevice(line);
  ddc::refhost::DeviceAccess(host).Write("parOperationCode", 100);
  std::vector<MethodRun> runs;
  for (const auto& item : *host.Items()) {
    if (item->Id()->Kind() != ddc::host::kMethodKind) continue;
    const auto display = std::make_shared<RecordingDisplay>();
    host.ShowRunsOn(display);
    line.requests.clear();
    MethodRun run;
    run.method = item->Id()->Name();
    run.completed = host.RunMethod(run.method);
    run.requests = line.requests;
    run.saved = display->saved;
    run.shown = display->shown;
    run.device_state = device.ExportState();
    runs.push_back(std::move(run));
  }
  return runs;
}

TEST_P(MethodsOverLinks, EveryMethodGivesTheResultsOfTheInMemoryLink) {
  static const auto expected = RunEveryMethod(Kind::kMemory);
  ASSERT_EQ(expected.size(), 15u);
  const auto got = RunEveryMethod(GetParam());
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(expected[i].method);
    EXPECT_EQ(got[i].completed, expected[i].completed);
    EXPECT_EQ(got[i].requests, expected[i].requests);
    EXPECT_EQ(got[i].saved, expected[i].saved);
    EXPECT_EQ(got[i].shown, expected[i].shown);
    EXPECT_EQ(got[i].device_state, expected[i].device_state);
  }
}

std::string NameOf(Kind kind) {
  switch (kind) {
    case Kind::kMemory: return "Memory";
    case Kind::kTcp: return "Tcp";
    case Kind::kUdp: return "Udp";
    case Kind::kPty: return "Pty";
  }
  return {};
}

void PrintTo(Kind kind, std::ostream* out) { *out << NameOf(kind); }

std::string LinkName(const testing::TestParamInfo<Kind>& link) { return NameOf(link.param); }

const auto kLinks = testing::Values(Kind::kTcp, Kind::kUdp, Kind::kPty);

INSTANTIATE_TEST_SUITE_P(HartIpAndSerial, MethodsOverLinks, kLinks, LinkName);

// Passes every request on; before the one of the chosen number, the device's side of the link
// goes away, so that request meets the failure of the link itself.
class DroppingAt final : public transport::Transport {
 public:
  explicit DroppingAt(LinkTo& link) : link_(link) {}
  // Counted from the next request, which is 1.
  void DropAt(int exchange) { left_ = exchange; }
  std::optional<ddc::hart::Bytes> Exchange(ddc::hart::ByteView wire) override {
    if (--left_ == 0) link_.Drop();
    return link_.Link().Exchange(wire);
  }

 private:
  LinkTo& link_;
  int left_ = 0;
};

struct Transfer {
  const char* name;
  const char* method;
  int exchanges;
  friend void PrintTo(const Transfer& transfer, std::ostream* out) { *out << transfer.method; }
};

constexpr int kInvalid = 21;

class LostLink : public testing::TestWithParam<std::tuple<Kind, Transfer>> {};

// Whichever exchange the link is lost at, the body sees no answer, stops, and its abort method
// marks the transfer invalid for the table editor.
TEST_P(LostLink, AtEveryExchangeTheTransferEndsAbortedAndMarkedInvalid) {
  const auto [kind, transfer] = GetParam();
  for (int exchange = 1; exchange <= transfer.exchanges; ++exchange) {
    SCOPED_TRACE("exchange " + std::to_string(exchange));
    const auto dm = ddc::CreateDataModel();
    ddc::sim::SimulatedTransmitter device(*dm);
    LinkTo link(kind, device);
    DroppingAt line(link);
    ddc::refhost::ReferenceHost host(*dm);
    const auto display = std::make_shared<RecordingDisplay>();
    host.ShowRunsOn(display);
    host.AttachDevice(line);
    ddc::refhost::DeviceAccess access(host);
    access.Write("parOperationCode", 100);
    access.Read("parCustomerUnit");
    for (int n = 0; n < kPoints; ++n) {
      host.SetValue(Level(n), 0.5 * n);
      host.SetValue(Volume(n), 4.0 * n);
    }
    line.DropAt(exchange);

    EXPECT_FALSE(host.RunMethod(transfer.method));
    EXPECT_EQ(host.Value("StatusCallback_StdLin"), DDValue(kInvalid));
    EXPECT_EQ(host.Value("ProgressCallback_StdLin"), DDValue(0));
    ASSERT_EQ(display->shown.size(), 1u);
    EXPECT_THAT(display->shown[0], testing::StartsWith(std::string(transfer.method) + " stops: no answer to command"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    HartIpAndSerial, LostLink,
    testing::Combine(kLinks, testing::Values(Transfer{"Read", "ReadTableFromDevice_StdLin", 34},
                                             Transfer{"Write", "WriteTableToDevice_StdLin", 38})),
    [](const testing::TestParamInfo<std::tuple<Kind, Transfer>>& run) {
      return NameOf(std::get<0>(run.param)) + std::get<1>(run.param).name;
    });

}  // namespace

}  // namespace methods_over_links_test
