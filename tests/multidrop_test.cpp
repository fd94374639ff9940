// Several simulated transmitters on one link: a multidrop loop on a pseudo-terminal pair and a
// HART-IP gateway, each device chosen by polling address, tag or id and written without touching
// the others; a device that takes a new polling address or tag, followed by the host and the tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/device/addressing.h"
#include "host/hart/frame.h"
#include "host/sim/gateway.h"
#include "host/sim/loop.h"
#include "host/transport/master.h"
#include "host/transport/open.h"
#include "host/transport/serial.h"
#include "simulated_loops.h"
#include "tool_process.h"
#include "tools/ddc/view/connection.h"

namespace multidrop_test {

namespace {

using namespace std::chrono_literals;
using ddc::hart::Address;
using ddc::host::DDValue;
using ddc::refhost::AtLongAddress;
using ddc::refhost::AtPollingAddress;
using ddc::refhost::DeviceChoice;
using ddc::refhost::WithDeviceId;
using ddc::refhost::WithTag;
using ddc::sim::SimulatedTransmitter;
using ddc::tool::Connection;
using ddc::tool::DeviceOptions;
namespace names = ddc::names;

// Device k of a loop made by LoopOfTransmitters has device id kFirstDeviceId + k, as the first
// Loop test checks. Choices prints it as six hex digits.
constexpr std::uint32_t kFirstDeviceId = 0x00A51C;

// Gives "?" for a value that is not text, so a wrong kind of value shows up as a failed comparison
// rather than an exception from std::get.
std::string Text(const DDValue& value) { return value.IsText() ? std::get<std::string>(value.Get()) : "?"; }

// ParseDeviceUri splits at '#' into the link and the device choice, and a URI without a fragment
// means poll=0. Six hex digits make a device id; ten make a long address, as "3510a51c1e" becomes
// Address::Long(0x35, 0x10, 0xA51C1E). FragmentOf writes hex in lower case ("00A51D" gives
// "id=00a51d"), and ParseDeviceChoice must read that fragment back to the same choice.
TEST(DeviceUri, TakesTheDeviceBehindTheLinkByPollingAddressTagOrId) {
  const struct {
    const char* uri;
    const char* link;
    DeviceChoice device;
    const char* fragment;
  } cases[] = {
      {"hartip://127.0.0.1:5094", "hartip://127.0.0.1:5094", AtPollingAddress{0}, "poll=0"},
      {"hartip://127.0.0.1:5094#poll=3", "hartip://127.0.0.1:5094", AtPollingAddress{3}, "poll=3"},
      {"serial:/dev/ttyUSB0#poll=15", "serial:/dev/ttyUSB0", AtPollingAddress{15}, "poll=15"},
      {"serial:/dev/ttyUSB0#tag=LT-101", "serial:/dev/ttyUSB0", WithTag{"LT-101"}, "tag=LT-101"},
      {"sim?baud=1200#id=00A51D", "sim?baud=1200", WithDeviceId{0x00A51D}, "id=00a51d"},
      {"sim#id=3510a51c1e", "sim", AtLongAddress{Address::Long(0x35, 0x10, 0xA51C1E)}, "id=3510a51c1e"},
  };
  for (const auto& c : cases) {
    const auto parsed = ddc::transport::ParseDeviceUri(c.uri);
    EXPECT_EQ(parsed.link, c.link) << c.uri;
    EXPECT_EQ(parsed.device, c.device) << c.uri;
    EXPECT_EQ(ddc::refhost::FragmentOf(parsed.device), c.fragment) << c.uri;
    EXPECT_EQ(ddc::refhost::ParseDeviceChoice(c.fragment), c.device) << c.fragment;
  }
}

// Each malformed choice must throw std::invalid_argument whose message contains the given words.
// The cases are: a polling address beyond 15 or not wholly a number; a tag outside 1 to 8
// characters; an id of five digits, matching neither form accepted above, or with a non-hex digit;
// an unknown key or a bare '#'.
TEST(DeviceUri, RefusesAChoiceThatNamesNoDevice) {
  const struct {
    const char* uri;
    const char* says;
  } cases[] = {
      {"sim#poll=16", "outside 0 to 15"}, {"sim#poll=", "is no number"},      {"sim#poll=-1", "is no number"},
      {"sim#poll=3x", "is no number"},    {"sim#tag=", "1 to 8 characters"},  {"sim#tag=TOO-LONG1", "1 to 8"},
      {"sim#id=12345", "neither"},        {"sim#id=00a51g", "is no number"},  {"sim#address=3", "use #poll=N"},
      {"sim#", "use #poll=N"},
  };
  for (const auto& c : cases) {
    try {
      ddc::transport::ParseDeviceUri(c.uri);
      ADD_FAILURE() << c.uri << " taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << c.uri << ": " << error.what();
    }
  }
}

// Four transmitters on one loop, in memory.
class Loop : public testing::Test, protected ddc::test::TransmitterLoop {
 protected:
  // Four transmitters, with devices, loop and description coming from TransmitterLoop.
  Loop() : TransmitterLoop(4) {}
  // Command 0 sent to a short (polling) address.
  std::optional<ddc::hart::Frame> Poll(std::uint8_t address) { return master.Exchange(Address::Short(address), 0); }
  // Command 11 to the long address 0,0,0 carries the tag packed into 8 characters. Every device
  // hears it, and only the one holding that tag should answer.
  std::optional<ddc::hart::Frame> FindTag(const std::string& tag) {
    ddc::hart::Bytes data;
    ddc::hart::PutValue(data, tag, {ddc::hart::Encoding::kPackedAscii, 8}, names::tag);
    return master.Exchange(Address::Long(0, 0, 0), 11, data);
  }
  // The devices' exchange counts summed, so a test can prove that no device took a request.
  int AllExchanges() {
    int sum = 0;
    for (const auto& device : devices) sum += device->Exchanges();
    return sum;
  }

  // link is declared before master because master is built on link. Members are initialized in
  // declaration order, so swapping the two would hand master an unconstructed link.
  ddc::transport::InMemoryTransport link{loop};
  ddc::transport::Master master{link};
};

// Each device must be reachable by polling address, by tag and by long address, with the ids and
// tags LoopOfTransmitters gives it.
TEST_F(Loop, EachDeviceAnswersOnlyItsOwnAddressAndAnEmptyOneStaysSilent) {
  for (std::uint8_t k = 0; k < 4; ++k) {
    const auto reply = Poll(k);
    ASSERT_TRUE(reply) << "polling address " << int{k};
    EXPECT_TRUE(reply->address.SameDevice(Address::Short(k)));
    EXPECT_EQ(devices[k]->LongAddress().device_id, kFirstDeviceId + k);
    EXPECT_EQ(Text(devices[k]->Value(names::tag)), "TAG-0" + std::to_string(k));
    const auto by_tag = FindTag("TAG-0" + std::to_string(k));
    ASSERT_TRUE(by_tag);
    EXPECT_TRUE(by_tag->address.SameDevice(devices[k]->LongAddress()));
    EXPECT_TRUE(master.Exchange(devices[k]->LongAddress(), 0));
  }
  // Polling address 9 and the long address one past the last device id must go unanswered, and the
  // unchanged exchange total proves no device counted them.
  const int before = AllExchanges();
  EXPECT_FALSE(Poll(9));
  EXPECT_FALSE(master.Exchange(Address::Long(0x35, 0x10, kFirstDeviceId + 4), 0));
  EXPECT_EQ(AllExchanges(), before) << "no device took a request that was not its own";
  EXPECT_FALSE(FindTag("NOBODY"));  // every device hears a broadcast, none has the tag
}

// Giving device 3 device 1's tag makes both answer the broadcast. The reply is lost, while the
// unique TAG-02 still answers.
TEST_F(Loop, TwoDevicesAnsweringTogetherGarbleTheLineAndALoopOfOneAddressTwiceIsRefused) {
  devices[3]->SetValue(names::tag, "TAG-01");
  EXPECT_FALSE(FindTag("TAG-01"));
  EXPECT_TRUE(FindTag("TAG-02"));

  // SimulatedLoop refuses a shared polling address and a shared device id alike, and
  // LoopOfTransmitters refuses 0 and 17 devices.
  devices[2]->SetValue(names::polling_address, 1);
  EXPECT_THROW(ddc::sim::SimulatedLoop{devices}, ddc::sim::StateError);
  devices[2]->SetValue(names::polling_address, 2);
  devices[2]->SetValue(names::device_id, kFirstDeviceId);
  EXPECT_THROW(ddc::sim::SimulatedLoop{devices}, ddc::sim::StateError);
  EXPECT_THROW(ddc::sim::LoopOfTransmitters(*description, 17), std::invalid_argument);
  EXPECT_THROW(ddc::sim::LoopOfTransmitters(*description, 0), std::invalid_argument);
}

// Each device's message.
std::vector<std::string> Messages(const std::function<SimulatedTransmitter&(std::size_t)>& device, std::size_t count) {
  // The device is reached through a callback, so the same check serves the loop on a terminal and
  // the gateway.
  std::vector<std::string> messages;
  for (std::size_t k = 0; k < count; ++k) messages.push_back(Text(device(k).Value(names::message)));
  return messages;
}

void WriteMessage(const std::string& uri, const std::string& message) {
  // Each write opens a connection of its own with a fresh data model, and the write runs inside
  // Connection::Run.
  DeviceOptions options;
  options.device = uri;
  Connection connection(ddc::CreateDataModel(), options);
  connection.Run([&] { connection.Access().Write(names::message, message); });
}

// The texts that choose device k of a loop made by LoopOfTransmitters, one of each kind.
std::vector<std::string> Choices(std::size_t k) {
  // Eight bytes hold six hex digits or "TAG-" and two digits, plus the terminating NUL. For k = 1
  // the choices are "#poll=1", "#tag=TAG-01" and "#id=00a51d".
  char id[8];
  std::snprintf(id, sizeof id, "%06x", kFirstDeviceId + static_cast<unsigned>(k));
  char tag[8];
  std::snprintf(tag, sizeof tag, "TAG-%02zu", k);
  return {"#poll=" + std::to_string(k), std::string("#tag=") + tag, std::string("#id=") + id};
}

// Writes through every choice of every device, each time checking that only that device took it.
void ExpectEachDeviceWrittenAloneByEachChoice(const std::string& link, std::size_t count,
                                              const std::function<SimulatedTransmitter&(std::size_t)>& device) {
  // Only expected[k] changes per write, so after each write every other device must still hold its
  // previous message. For "#tag=TAG-01" the message is "WRITTEN TAG=TAG-01".
  auto expected = Messages(device, count);
  for (std::size_t k = 0; k < count; ++k)
    for (const auto& choice : Choices(k)) {
      auto message = "WRITTEN " + choice.substr(1);  // upper case, as the wire carries it
      std::transform(message.begin(), message.end(), message.begin(), [](unsigned char c) { return std::toupper(c); });
      WriteMessage(link + choice, message);
      expected[k] = message;
      EXPECT_EQ(Messages(device, count), expected) << link + choice;
    }
}

TEST(MultidropLoop, EveryDeviceOnASerialLoopIsReachedAloneByPollTagAndId) {
  // Four transmitters behind a pseudo-terminal, reached through tty.Link() plus each choice.
  ddc::test::LoopOnTty tty(4);
  ExpectEachDeviceWrittenAloneByEachChoice(tty.Link(), 4, [&](std::size_t k) -> auto& { return tty.Device(k); });

  // A modem with short waits checks the serial loop directly: nobody answers polling address 7,
  // and device 3 answers.
  ddc::transport::SerialModem quick(tty.Path(), {50ms, 30ms, 1});
  EXPECT_FALSE(ddc::transport::Master(quick).Exchange(Address::Short(7), 0)) << "a short command 0 nobody takes";
  EXPECT_TRUE(ddc::transport::Master(quick).Exchange(Address::Short(3), 0));
}

TEST(SimulatedGateway, RoutesEveryFrameToTheDeviceItAddresses) {
  // A gateway of 16 devices, each reached through gateway.Uri() plus a choice.
  ddc::sim::SimulatedGateway gateway(ddc::CreateDataModel(), 16);
  ExpectEachDeviceWrittenAloneByEachChoice(gateway.Uri(), 16,
                                           [&](std::size_t k) -> auto& { return gateway.Device(k); });

  // A tag, device id or long address that no device holds must fail with a communication
  // DeviceError whose message begins with these words.
  const struct {
    const char* choice;
    const char* says;
  } nobody[] = {
      {"#tag=NOBODY", "no device answers with tag NOBODY: "},
      {"#id=00a5ff", "no device answers with device id 00a5ff: "},
      {"#id=0010a51c00", "no device answers at long address 0010a51c00: "},
  };
  for (const auto& c : nobody) {
    try {
      WriteMessage(gateway.Uri() + c.choice, "LOST");
      ADD_FAILURE() << c.choice << " reached a device";
    } catch (const ddc::refhost::DeviceError& error) {
      EXPECT_EQ(error.GetKind(), ddc::refhost::DeviceError::Kind::kCommunication) << c.choice;
      EXPECT_EQ(std::string(error.what()).rfind(c.says, 0), 0u) << error.what();
    }
  }
  // The gateway stops before the check, so no device can still take "LOST" afterwards.
  gateway.Stop();
  for (std::size_t k = 0; k < 16; ++k) EXPECT_NE(Text(gateway.Device(k).Value(names::message)), "LOST");
}

// The simulated transmitter in memory, kept in a state file, its notices collected.
class Following : public testing::Test {
 protected:
  // Removes the test's folder with the state files written into it.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::unique_ptr<Connection> Open(const std::string& device) {
    DeviceOptions options;
    options.device = device;
    // Every connection of a test shares dev.json, so a device moved by one run is found moved by
    // the next. Notices are appended to notices.
    options.state = folder_ / "dev.json";
    options.notice = [this](const std::string& text) { notices.push_back(text); };
    return std::make_unique<Connection>(ddc::CreateDataModel(), options);
  }
  // Writes, then makes the device miss one request: the host attaches it again on the next run.
  void WriteAndLoseTheLink(Connection& connection, const char* variable, const DDValue& value) {
    // FailAt(1, NoAnswer) leaves the next request unanswered, so the read throws DeviceError, and
    // the following Run must attach the device again.
    connection.Run([&] { connection.Access().Write(variable, value); });
    connection.Simulated()->FailAt(1, ddc::sim::Fault::NoAnswer());
    EXPECT_THROW(connection.Run([&] { connection.Access().Read(names::message); }), ddc::refhost::DeviceError);
  }

  std::vector<std::string> notices;
  // The folder is created when the fixture is built, before any test opens a connection.
  std::filesystem::path folder_ = [] {
    auto folder = ddc::test::TempPath("following");
    std::filesystem::create_directories(folder);
    return folder;
  }();
};

// One case chooses the device by polling address (plain "sim" means poll=0), the other by a tag
// written in lower case. Each move must give exactly one notice naming the new choice in full,
// upper case included.
TEST_F(Following, TheHostFollowsADeviceToItsNewPollingAddressOrTagAndBack) {
  const struct {
    const char* device;
    const char* variable;
    DDValue moved, back;
    const char* moved_notice;
    const char* back_notice;
  } cases[] = {
      {"sim", names::polling_address, 5, 0,
       "the device is now at polling address 5: use --device sim#poll=5 to reach it next time",
       "the device is now at polling address 0: use --device sim#poll=0 to reach it next time"},
      {"sim#tag=lt-101", names::tag, "LT-202", "LT-101",
       "the device is now with tag LT-202: use --device sim#tag=LT-202 to reach it next time",
       "the device is now with tag LT-101: use --device sim#tag=LT-101 to reach it next time"},
  };
  // notices is cleared per case, so each case's pair of notices is compared alone.
  for (const auto& c : cases) {
    notices.clear();
    auto connection = Open(c.device);
    WriteAndLoseTheLink(*connection, c.variable, c.moved);
    // This read succeeds only if the host finds the device at its new polling address or tag.
    connection->Run([&] { connection->Access().Read(names::message); });  // found where it went
    WriteAndLoseTheLink(*connection, c.variable, c.back);
    connection->Run([&] { connection->Access().Read(names::message); });
    EXPECT_EQ(notices, (std::vector<std::string>{c.moved_notice, c.back_notice})) << c.device;
  }
}

// A device moved to another polling address used to be out of the tool's reach for good: it polled
// address 0 only, so even the write meant to move it back found no device.
TEST_F(Following, TheToolSaysWhereTheDeviceWentAndMovesItBackFromThere) {
  // Every run of the tool gets the same state file prepended, so the device keeps its polling
  // address from one run to the next.
  const auto state = (folder_ / "tool.json").string();
  const auto ddc = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--state", state});
    return ddc::test::RunDdc(args);
  };
  // The write that moves the device succeeds and says where it went. The default read that follows
  // gets exit code 4, because nobody answers at polling address 0.
  const auto moved = ddc({"write", "polling_address=5"});
  EXPECT_EQ(moved.exit_code, 0) << moved.err;
  EXPECT_EQ(moved.err, "ddc: the device is now at polling address 5: use --device sim#poll=5 to reach it next time\n");
  const auto lost = ddc({"read", "tag"});
  EXPECT_EQ(lost.exit_code, 4) << lost.err;
  EXPECT_EQ(lost.err.rfind("ddc: no device answers at polling address 0: ", 0), 0u) << lost.err;
  // Through #poll=5 the device is reached again: polling address 16 is refused with exit code 2,
  // and 0 moves it back, where the default read finds tag LT-101.
  const auto beyond = ddc({"--device", "sim#poll=5", "write", "polling_address=16"});
  EXPECT_EQ(beyond.exit_code, 2) << beyond.err;
  const auto back = ddc({"--device", "sim#poll=5", "write", "polling_address=0"});
  EXPECT_EQ(back.exit_code, 0) << back.err;
  const auto read = ddc({"read", "tag"});
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_NE(read.out.find("LT-101"), std::string::npos) << read.out;
}

// The device's state as a simulated transmitter takes it from the file.
std::string StateIn(const std::filesystem::path& file) {
  // Reads a state file into a fresh transmitter and returns its tag and message, joined by a
  // space.
  const auto description = ddc::CreateDataModel();
  SimulatedTransmitter device(*description);
  device.ImportState(ddc::test::ReadFile(file));
  return Text(device.Value(names::tag)) + " " + Text(device.Value(names::message));
}

// Ends the served tool with SIGTERM and collects its exit code and output.
ddc::test::ToolRun Stopped(const ddc::test::StartedDdc& server) {
  kill(server.pid, SIGTERM);
  return ddc::test::Finished(server);
}

TEST_F(Following, SimulateServesALoopWhoseDevicesAreEachKeptInAFileOfTheirOwn) {
  // With --devices 3 the first device keeps plant.json, and the others get plant-1.json and
  // plant-2.json beside it.
  const auto plant = folder_ / "plant.json";
  const auto server = ddc::test::StartDdc(
      {"--state", plant.string(), "simulate", "--devices", "3", "--listen", "127.0.0.1:0"});
  const auto gateway = "hartip://127.0.0.1:" + ddc::test::ServedPort(server);
  // The write goes to TAG-02, so only the third file must hold SECOND, while the first two keep
  // SIMULATED TRANSMITTER.
  const auto written = ddc::test::RunDdc({"--device", gateway + "#tag=TAG-02", "write", "message=SECOND"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  const auto stopped = Stopped(server);
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  const auto second = (folder_ / "plant-1.json").string();
  const auto third = (folder_ / "plant-2.json").string();
  // On stopping, the tool lists each device's three choices and its state file, then every state
  // file in order.
  EXPECT_NE(stopped.out.find("  device 1: #poll=1 #tag=TAG-01 #id=00a51d, state " + second), std::string::npos)
      << stopped.out;
  EXPECT_NE(stopped.out.find("stopped; the states are in " + plant.string() + ", " + second + ", " + third + "\n"),
            std::string::npos)
      << stopped.out;
  EXPECT_EQ(StateIn(plant), "TAG-00 SIMULATED TRANSMITTER");
  EXPECT_EQ(StateIn(second), "TAG-01 SIMULATED TRANSMITTER");
  EXPECT_EQ(StateIn(third), "TAG-02 SECOND");
}

TEST_F(Following, SimulateServesTheDevicesAFileNamesAndRefusesAFileItCannotServe) {
  // Writes a file into the test folder and returns its path.
  const auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name) << text;
    return (folder_ / name).string();
  };
  // A loop named by JSON, where a relative state name is kept in the folder of the loop file. FT-7
  // at polling address 7 keeps ft7.json, and LT-3 names no state.
  const auto named = file("loop.json", R"({"devices": [{"tag": "FT-7", "polling_address": 7, "state": "ft7.json"},
                                                      {"tag": "LT-3", "polling_address": 3}]})");
  const auto server = ddc::test::StartDdc({"simulate", "--devices", named, "--listen", "127.0.0.1:0"});
  const auto read = ddc::test::RunDdc(
      {"--device", "hartip://127.0.0.1:" + ddc::test::ServedPort(server) + "#poll=7", "read", "tag"});
  EXPECT_NE(read.out.find("FT-7"), std::string::npos) << read.out << read.err;
  EXPECT_EQ(Stopped(server).exit_code, 0);
  EXPECT_EQ(StateIn(folder_ / "ft7.json"), "FT-7 SIMULATED TRANSMITTER");

  // Each bad --devices value must end with exit code 2 and a message containing these words: a
  // count above 16, an empty list, text that is not JSON, an unknown member, a shared polling
  // address, a polling address of 16, or a tag that is too long.
  const struct {
    std::string devices;
    const char* says;
  } refused[] = {
      {"17", "--devices: 17 is not 1 to 16 devices"},
      {file("none.json", R"({"devices": []})"), "lists 0 devices, not 1 to 16"},
      {file("text.json", "tag=LT-1"), "is not JSON"},
      {file("member.json", R"({"devices": [{"poll": 1}]})"), "device 0 has no member poll"},
      {file("twice.json", R"({"devices": [{"polling_address": 2}, {"polling_address": 2}]})"),
       "devices 0 and 1 of the loop share their polling address"},
      {file("beyond.json", R"({"devices": [{"polling_address": 16}]})"), "polling_address"},
      {file("long.json", R"({"devices": [{"tag": "MUCH-TOO-LONG"}]})"), "tag"},
  };
  for (const auto& c : refused) {
    // FinishedWithin bounds each run at 10 seconds, so a refusal that starts serving instead fails
    // the test rather than blocking it.
    const auto run = ddc::test::FinishedWithin(ddc::test::StartDdc({"simulate", "--devices", c.devices}), 10s);
    EXPECT_EQ(run.exit_code, 2) << c.devices << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.devices << ": " << run.err;
  }
}

}  // namespace

}  // namespace multidrop_test
