// Finding the devices on a link and running one command over many devices at once.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/discovery/scan.h"
#include "host/sim/gateway.h"
#include "host/sim/loop.h"
#include "host/sim/transmitter.h"
#include "host/transport/open.h"
#include "host/transport/serial.h"
#include "host/transport/hartip_client.h"
#include "host/transport/hartip_server.h"
#include "simulated_loops.h"
#include "tool_process.h"
#include "tools/ddc/serve/configurator.h"
#include "tools/ddc/view/exit_codes.h"
#include "tools/ddc/view/fleet.h"
#include "tools/ddc/view/found_devices.h"
#include "tools/ddc/view/refusal.h"

namespace fleet_test {

namespace {

using namespace ddc;
using discovery::FoundDevice;

// Removes trailing spaces only. For "LT-101  " it gives "LT-101". For an all-space text,
// find_last_not_of returns npos, npos + 1 wraps to 0, and the whole text is erased.
std::string Trimmed(std::string text) { return text.erase(text.find_last_not_of(' ') + 1); }
// std::get throws if the simulated tag is not held as a string.
std::string TagOf(sim::SimulatedTransmitter& device) {
  return Trimmed(std::get<std::string>(device.Value(names::tag).Get()));
}

using test::TransmitterLoop;

// The in-memory link lives only for this one scan of the loop.
discovery::ScanResult ScanOf(TransmitterLoop& line, discovery::ScanOptions options = {}) {
  transport::InMemoryTransport link(line.loop);
  return discovery::Scan(link, options);
}

// Every device found once, in order, at its own polling address, with its own long address and tag.
void ExpectFound(const discovery::ScanResult& scan, const std::function<sim::SimulatedTransmitter&(std::size_t)>& device,
                 std::size_t count) {
  // Stops here when the count is wrong, so the loop never indexes past the devices found.
  ASSERT_EQ(scan.devices.size(), count);
  for (std::size_t n = 0; n < count; ++n) {
    const auto& found = scan.devices[n];
    // device(n) is the simulator expected at position n, so the scan's order is checked as well as
    // its contents.
    EXPECT_TRUE(found.address.SameDevice(device(n).LongAddress())) << n;
    EXPECT_EQ(found.polling_address, device(n).PollingAddress().polling_address) << n;
    EXPECT_EQ(found.tag, TagOf(device(n)));
    EXPECT_EQ(found.problem, "");
  }
}

TEST(Scan, FindsEachDeviceWithItsAddressesAndTag) {
  TransmitterLoop line{1, 2, 3, 15};
  std::vector<int> polled;
  // The options are the last address, the quick flag and a progress callback. The callback sees
  // every polled address with the same last address, 15, so addresses 0 to 15 give 16 polls.
  const auto scan = ScanOf(line, {discovery::kLastRevision5Address, false, [&](std::uint8_t address, std::uint8_t last) {
                                    EXPECT_EQ(last, 15);
                                    polled.push_back(address);
                                  }});
  EXPECT_EQ(scan.polled, 16);
  EXPECT_EQ(polled.size(), 16u);
  ExpectFound(scan, [&](std::size_t n) -> sim::SimulatedTransmitter& { return line.Device(n); }, 4);
  EXPECT_EQ(scan.devices[3].polling_address, 15);
  const auto model = CreateDataModel();
  refhost::ReferenceHost host(*model);
  for (const auto& found : scan.devices) EXPECT_TRUE(tool::Describes(host, found));
  const auto id = line.Device(0).LongAddress().device_id;
  char hex[7];
  std::snprintf(hex, sizeof hex, "%06x", id);
  // The expected text is a fixed prefix followed by the device id in six zero-padded lowercase hex
  // digits, for example id 0xa51c gives "00a51c".
  EXPECT_EQ(discovery::LongAddressText(scan.devices[0].address), std::string("3510") + hex);
}

// Devices sit at addresses 1, 2, 3, 4 and 9. A full scan polls every address up to the last: 16
// polls, or 64 polls with the widest last address. A quick scan stops once the silent run after
// address 4 is complete, so the device at 9 is never reached and four are found.
TEST(Scan, QuickScanStopsAfterARunOfSilentAddressesOnlyWhenAsked) {
  TransmitterLoop line{1, 2, 3, 4, 9};
  const struct {
    bool quick;
    std::uint8_t last;
    int polled;
    std::size_t found;
  } cases[] = {
      {false, discovery::kLastRevision5Address, 16, 5},
      {false, discovery::kLastAddress, 64, 5},
      {true, discovery::kLastRevision5Address, 5 + discovery::kQuickScanSilentRun, 4},
  };
  for (const auto& c : cases) {
    const auto scan = ScanOf(line, {c.last, c.quick, {}});
    EXPECT_EQ(scan.polled, c.polled) << c.quick << " " << int(c.last);
    EXPECT_EQ(scan.devices.size(), c.found) << c.quick << " " << int(c.last);
  }
}

TEST(Scan, ADeviceThatAnswersWronglyIsListedWithItsProblem) {
  TransmitterLoop line{0, 1};
  // The first device fails its first exchange with response code 16, and the second fails its
  // second exchange with a framing error. Both must still be listed, each with a problem.
  line.Device(0).FailAt(1, sim::Fault::Response(16));  // command 0 refused
  line.Device(1).FailAt(2, {sim::Fault::Kind::kCommError, hart::kCommFraming});     // its tag's command
  const auto scan = ScanOf(line);
  ASSERT_EQ(scan.devices.size(), 2u);
  EXPECT_EQ(scan.devices[0].problem, "response code 16");
  EXPECT_TRUE(scan.devices[1].address.SameDevice(line.Device(1).LongAddress()));
  EXPECT_NE(scan.devices[1].problem, "");
}

TEST(Scan, DescribedOnlyWithTheManufacturerDeviceTypeAndRevisionOfTheDescription) {
  TransmitterLoop line{0};
  const auto found = ScanOf(line).devices.at(0);
  const auto model = CreateDataModel();
  refhost::ReferenceHost host(*model);
  // Each change alters one identity field or adds a problem, and any one of them must be enough to
  // stop Describes.
  const std::function<void(FoundDevice&)> changes[] = {
      [](FoundDevice& d) { d.manufacturer ^= 1; },
      [](FoundDevice& d) { d.device_type ^= 1; },
      [](FoundDevice& d) { d.device_revision += 1; },
      [](FoundDevice& d) { d.problem = "no tag"; },
  };
  EXPECT_TRUE(tool::Describes(host, found));
  for (const auto& change : changes) {
    auto other = found;
    change(other);
    EXPECT_FALSE(tool::Describes(host, other));
  }
}

// A gateway whose answers come late, as from devices on lines of their own, lets its sessions wait
// at the same time.
TEST(HartIpGateway, DelayedAnswersOverlapAcrossSessions) {
  // Each of six sessions scans address 0 alone, which takes two answers, each delayed 150 ms. Run
  // one after another they would need at least 6 × 2 × 150 = 1800 ms. The bound of 6 × 150 = 900
  // ms holds only if sessions overlap.
  constexpr auto kDelay = std::chrono::milliseconds(150);
  constexpr int kSessions = 6;
  TransmitterLoop line{0};
  transport::HartIpServerOptions options;
  options.listen.port = 0;
  options.max_sessions = kSessions;
  options.answer_delay = kDelay;
  transport::HartIpServer server(line.loop, options);
  std::thread serving([&] { server.Run(); });
  const auto start = std::chrono::steady_clock::now();
  {
    // jthreads join as this scope closes, so `took` is measured only after every session has
    // finished.
    std::vector<std::jthread> masters;
    for (int n = 0; n < kSessions; ++n)
      masters.emplace_back([&] {
        transport::HartIpClient link({"127.0.0.1", server.Port()}, transport::hartip::Protocol::kTcp);
        EXPECT_EQ(discovery::Scan(link, {0, false, {}}).devices.size(), 1u);
      });
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // The server is stopped before it is joined; Run does not return until then.
  server.Stop();
  serving.join();
  EXPECT_GE(took, 2 * kDelay);  // command 0, then the tag, each answered late
  EXPECT_LT(took, kSessions * kDelay);
}

// Blank lines and lines whose first non-blank character is '#' are skipped. Surrounding spaces and
// a trailing CR are trimmed, while a '#' inside a URI and inner spaces, as in "tag=LT 7", are
// kept.
TEST(DeviceList, OneUriALineWithCommentsAndBlankLines) {
  const auto devices = tool::ParseDeviceList(
      "# plant A\n"
      "hartip://10.0.0.1:5094#poll=1\n"
      "\n"
      "  hartip://10.0.0.1:5094#poll=2  \r\n"
      "   # serial loop\n"
      "serial:/dev/ttyUSB0#tag=LT 7");
  EXPECT_EQ(devices, (std::vector<std::string>{"hartip://10.0.0.1:5094#poll=1", "hartip://10.0.0.1:5094#poll=2",
                                               "serial:/dev/ttyUSB0#tag=LT 7"}));
  const struct {
    const char* text;
    const char* refused;
  } refused[] = {
      {"", "names no device"},
      {"# nothing\n\n", "names no device"},
      {"sim\nhartip://a#poll=1\nsim\n", "line 3: device sim is listed twice"},
  };
  // Each text must throw a Refusal carrying the expected words. A duplicate is reported at the
  // line of its second listing.
  for (const auto& c : refused) {
    try {
      tool::ParseDeviceList(c.text);
      ADD_FAILURE() << c.text;
    } catch (const tool::Refusal& refusal) {
      EXPECT_THAT(refusal.what(), testing::HasSubstr(c.refused));
    }
  }
  // One byte over the limit is refused, even though every byte is a comment.
  EXPECT_THROW(tool::ParseDeviceList(std::string(tool::kMaxDeviceListBytes + 1, '#')), tool::Refusal);
}

TEST(DeviceList, SessionsAtOnceByLink) {
  const struct {
    const char* uri;
    const char* link;
    std::size_t sessions;
  } cases[] = {
      {"hartip://10.0.0.1:5094#poll=3", "hartip://10.0.0.1:5094", 7},
      {"hartip+udp://gw#id=0a0b0c", "hartip+udp://gw", 7},
      {"serial:/dev/ttyUSB0#poll=2", "serial:/dev/ttyUSB0", 1},
      {"sim", "sim", 1},
  };
  // LinkOf drops the '#' part. HART-IP links, over TCP or UDP, get the requested limit of 7;
  // serial and sim links get 1.
  for (const auto& c : cases) {
    EXPECT_EQ(tool::LinkOf(c.uri), c.link);
    EXPECT_EQ(tool::SessionsOn(tool::LinkOf(c.uri), 7), c.sessions) << c.uri;
  }
}

// What the work saw at once on each link.
struct Overlap {
  // The mutex guards both maps, since workers enter and leave from several threads.
  std::mutex mutex;
  std::map<std::string, int> now, most;
  void Enter(const std::string& link) {
    const std::lock_guard lock(mutex);
    // Raises the link's current count and keeps the highest it has reached.
    most[link] = std::max(most[link], ++now[link]);
  }
  void Leave(const std::string& link) {
    const std::lock_guard lock(mutex);
    --now[link];
  }
};

// Twenty-four devices interleaved over three links, with at most three sessions each.
TEST(Fleet, BoundsSessionsPerLinkAndReportsEachDeviceInListOrder) {
  std::vector<std::string> devices;
  for (int n = 0; n < 8; ++n) {
    devices.push_back("hartip://gw1#poll=" + std::to_string(n));
    devices.push_back("hartip://gw2#poll=" + std::to_string(n));
    devices.push_back("serial:/dev/loop#poll=" + std::to_string(n));
  }
  Overlap overlap;
  const auto rows = tool::RunFleet(devices, 3, [&](const std::string& uri, tool::FleetRow& row) {
    const auto link = std::string(tool::LinkOf(uri));
    overlap.Enter(link);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    overlap.Leave(link);
    // The tag is set before the throws, so rows of failed devices still carry their tags, as the
    // checks below require.
    row.tag = uri.substr(uri.find('=') + 1);
    if (uri == "hartip://gw2#poll=5") throw transport::TransportError("no answer");
    if (uri == "serial:/dev/loop#poll=1") throw tool::Refusal("no variable x");
    return std::string("done");
  });
  // Both HART-IP links reach the limit of 3, while the serial link never goes above 1.
  EXPECT_EQ(overlap.most["hartip://gw1"], 3);
  EXPECT_EQ(overlap.most["hartip://gw2"], 3);
  EXPECT_EQ(overlap.most["serial:/dev/loop"], 1);
  ASSERT_EQ(rows.size(), devices.size());
  // Rows come back in list order, whatever order the work finished in.
  for (std::size_t n = 0; n < rows.size(); ++n) {
    EXPECT_EQ(rows[n].uri, devices[n]);
    EXPECT_EQ(rows[n].tag, devices[n].substr(devices[n].find('=') + 1));
    const bool failed = devices[n] == "hartip://gw2#poll=5" || devices[n] == "serial:/dev/loop#poll=1";
    EXPECT_EQ(rows[n].result == "done", !failed) << devices[n];
  }
  // gw2#poll=5 sits at index 3 × 5 + 1 = 16 and fails with a TransportError (no communication).
  // serial#poll=1 sits at 3 × 1 + 2 = 5 and fails with a Refusal (bad input). The worst of the two
  // is no communication.
  EXPECT_EQ(tool::WorstExitCode(rows), tool::exit_code::kNoCommunication);
  const auto json = tool::FleetJson(rows);
  EXPECT_EQ(json["exit_code"], tool::exit_code::kNoCommunication);
  EXPECT_EQ(json["devices"][16]["error"], "no answer");
  EXPECT_EQ(json["devices"][5]["error"], "no variable x");
  EXPECT_EQ(json["devices"][5]["exit_code"], tool::exit_code::kBadInput);
  EXPECT_EQ(json["devices"][0]["result"], "done");
}

TEST(Fleet, CsvQuotesWhatWouldBreakItsColumns) {
  const std::vector<tool::FleetRow> rows = {
      {"hartip://gw#tag=A,B", "b510000101", "A,B", "x=1 m; y=\"2\"", 0},
      {"serial:/dev/x", "", "", "no answer\nat all", 4},
  };
  // Fields with a comma, a quote or a newline are quoted, inner quotes are doubled, and a newline
  // stays inside its quotes. The columns are ordered uri, long_address, tag, exit_code, result,
  // unlike the row's fields.
  EXPECT_EQ(tool::FleetCsv(rows),
            "uri,long_address,tag,exit_code,result\n"
            "\"hartip://gw#tag=A,B\",b510000101,\"A,B\",0,\"x=1 m; y=\"\"2\"\"\"\n"
            "serial:/dev/x,,,4,\"no answer\nat all\"\n");
  // An empty row list counts as done.
  EXPECT_EQ(tool::WorstExitCode({}), tool::exit_code::kDone);
}

// --- over real links: a loop on a pseudo-terminal, gateways over loopback HART-IP -------------------

TEST(ScanOverLinks, AMultidropLoopOfFourOnAPseudoTerminal) {
  test::LoopOnTty tty(4);
  // A silent address costs one short wait, not three of half a second.
  transport::SerialModem link(tty.Path(), {std::chrono::milliseconds(60), std::chrono::milliseconds(100), 1});
  // The default scan polls addresses 0 to 15.
  const auto full = discovery::Scan(link);
  EXPECT_EQ(full.polled, 16);
  ExpectFound(full, [&](std::size_t n) -> sim::SimulatedTransmitter& { return tty.Device(n); }, 4);
  const auto quick = discovery::Scan(link, {discovery::kLastRevision5Address, true, {}});
  EXPECT_EQ(quick.polled, 4 + discovery::kQuickScanSilentRun);
  EXPECT_EQ(quick.devices.size(), 4u);
}

TEST(ScanOverLinks, AHartIpGatewayOfSixteen) {
  sim::SimulatedGateway gateway(CreateDataModel(), 16);
  const auto link = transport::Open(gateway.Uri());
  const auto scan = discovery::Scan(*link);
  // The gateway is stopped once the scan is done; the checks read only the scan and the
  // simulators.
  gateway.Stop();
  ExpectFound(scan, [&](std::size_t n) -> sim::SimulatedTransmitter& { return gateway.Device(n); }, 16);
}

// Two gateways of four, both served at once, and a device nobody answers for.
TEST(FleetOverGateways, EachDeviceAnswersForItselfAndOneFailureLeavesTheOthersDone) {
  auto options = sim::LoopbackGateway();
  options.max_sessions = 4;
  sim::SimulatedGateway first(CreateDataModel(), 4, options), second(CreateDataModel(), 4, options);
  std::vector<std::string> devices;
  std::vector<sim::SimulatedTransmitter*> behind;
  for (auto* gateway : {&first, &second})
    for (std::size_t n = 0; n < 4; ++n) {
      devices.push_back(gateway->Uri() + "#poll=" + std::to_string(n));
      behind.push_back(&gateway->Device(n));
    }
  // Poll address 9 has no device behind it. It goes in at index 2, and a nullptr goes in at the
  // same index so the two vectors stay aligned.
  const auto nobody = first.Uri() + "#poll=9";
  devices.insert(devices.begin() + 2, nobody);
  behind.insert(behind.begin() + 2, nullptr);

  // The unanswered device must end with no communication and no long address, while the others are
  // read normally.
  const auto read = tool::RunOnDevices(devices, 4, {}, [](tool::Connection& connection, tool::FleetRow&) {
    return tool::ReadValues(connection, {names::device_id}, "en");
  });
  ASSERT_EQ(read.size(), devices.size());
  for (std::size_t n = 0; n < read.size(); ++n) {
    if (!behind[n]) {
      EXPECT_EQ(read[n].exit_code, tool::exit_code::kNoCommunication);
      EXPECT_EQ(read[n].long_address, "");
      continue;
    }
    EXPECT_EQ(read[n].exit_code, tool::exit_code::kDone) << read[n].result;
    EXPECT_EQ(read[n].long_address, discovery::LongAddressText(behind[n]->LongAddress()));
    EXPECT_EQ(Trimmed(read[n].tag), TagOf(*behind[n]));
    // The result is the variable's name, '=', and the device id in decimal.
    EXPECT_EQ(read[n].result, "device_id=" + std::to_string(behind[n]->LongAddress().device_id));
  }
  EXPECT_EQ(tool::WorstExitCode(read), tool::exit_code::kNoCommunication);

  // row.tag already holds the device's tag when the callback runs, as the descriptor checks below
  // show.
  const auto written = tool::RunOnDevices(devices, 4, {}, [](tool::Connection& connection, tool::FleetRow& row) {
    connection.Run([&] { connection.Access().Write(names::descriptor, "FLEET " + row.tag); });
    return std::string("written");
  });
  // Both gateways are stopped before the simulators' values are read.
  first.Stop();
  second.Stop();
  for (std::size_t n = 0; n < devices.size(); ++n) {
    if (!behind[n]) continue;
    EXPECT_EQ(Trimmed(std::get<std::string>(behind[n]->Value(names::descriptor).Get())), "FLEET " + TagOf(*behind[n]));
  }
  // Index 2 is the unanswered device, which fails the write the same way as the read.
  EXPECT_EQ(written[2].exit_code, tool::exit_code::kNoCommunication);
}

TEST(FleetTool, ReportsEveryDeviceAndEndsWithTheWorstExitCode) {
  const auto list = test::TempPath("fleet-list");
  // The list holds a comment, the simulated device, and a loopback port with nothing listening.
  std::ofstream(list) << "# two devices, one unreachable\nsim\nhartip://127.0.0.1:1\n";
  const auto run = test::RunDdc({"fleet", "read", "--devices", list.string(), "tag"});
  EXPECT_EQ(run.exit_code, tool::exit_code::kNoCommunication) << run.err;
  // The output starts with the CSV header and the simulated device's row, followed by the
  // unreachable row with exit code 4.
  EXPECT_THAT(run.out, testing::StartsWith("uri,long_address,tag,exit_code,result\nsim,351000a51c,LT-101,0,tag=LT-101\n"
                                           "hartip://127.0.0.1:1,,,4,"));
  std::filesystem::remove(list);
}

TEST(ConfiguratorDevices, ScanListsTheLinkAndTheChoiceStaysWithinTheList) {
  // Selection starts at "sim", the device configured now, even though the given list names only
  // the other URI.
  tool::Configurator configurator(tool::DeviceOptions{}, {"hartip://127.0.0.1:1"});
  EXPECT_EQ(configurator.Devices(),
            (tool::Json{{"devices", {{{"uri", "hartip://127.0.0.1:1"}}}}, {"selected", "sim"}}));
  // An unreachable device leaves the one configured now in place.
  EXPECT_THROW(configurator.SelectDevice({{"uri", "hartip://127.0.0.1:1"}}), refhost::DeviceError);
  EXPECT_EQ(configurator.Devices()["selected"], "sim");

  // The scan lists only devices that answer, so only the configured one appears, still under its
  // own URI.
  const auto scanned = configurator.ScanDevices();
  ASSERT_EQ(scanned["devices"].size(), 1u) << scanned.dump();
  EXPECT_EQ(scanned["devices"][0]["uri"], "sim");  // the device configured now keeps its URI
  EXPECT_EQ(scanned["devices"][0]["tag"], "LT-101");
  EXPECT_EQ(scanned["devices"][0]["described"], true);
  EXPECT_EQ(configurator.SelectDevice({{"uri", "sim"}})["tag"], "LT-101");
  // After the scan, a URI it did not find is refused as not found (ApiError), not by trying to
  // connect as before.
  try {
    configurator.SelectDevice({{"uri", "hartip://127.0.0.1:1"}});
    ADD_FAILURE() << "a URI the scan did not find was taken";
  } catch (const tool::ApiError& error) {
    EXPECT_EQ(error.Status(), tool::kNotFound);
  }
}

}  // namespace

}  // namespace fleet_test
