// Interoperability: the loopback traffic of a ddc session with the served simulated transmitter,
// captured with Wireshark's dumpcap and decoded by tshark, is HART-IP in every frame, with the
// command numbers the device was sent and the device type and tag it answered. Skipped where
// tshark or dumpcap is missing or capturing is not permitted.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/hart/frame.h"
#include "host/transport/hartip_server.h"
#include "socket_peer.h"
#include "tool_process.h"
#include "transport_script.h"

extern char** environ;

namespace hartip_capture_test {

namespace {

using namespace std::chrono_literals;
using ddc::hart::Bytes;
namespace hartip = ddc::transport::hartip;

constexpr auto kCaptureStart = 5s;

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows of tab-separated fields that tshark prints for `arguments`.
std::vector<std::vector<std::string>> Tshark(const std::string& arguments, std::size_t columns) {
  std::vector<std::vector<std::string>> rows;
  FILE* out = popen(("tshark " + arguments + " -T fields -E separator=/t 2>/dev/null").c_str(), "r");
  char line[4096];
  while (out && std::fgets(line, sizeof line, out)) {
    std::vector<std::string> row;
    std::stringstream text(std::string(line).substr(0, std::string(line).find('\n')));
    for (std::string cell; std::getline(text, cell, '\t');) row.push_back(cell);
    row.resize(columns);
    rows.push_back(row);
  }
  if (out) pclose(out);
  return rows;
}

// dumpcap on the loopback interface for one port, until destroyed. A datagram to a probe port of
// its own shows when packets really reach the file.
class Capture {
 public:
  Capture(std::filesystem::path file, std::uint16_t port) : file_(std::move(file)), log_(file_.string() + ".log") {
    const std::string filter = "port " + std::to_string(port) + " or port " + std::to_string(probe_.Port());
    const char* argv[] = {"dumpcap", "-i", "lo", "-f", filter.c_str(), "-w", file_.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawnp(&pid_, "dumpcap", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Capture() { Stop(); }

  // Nothing once packets reach the file; otherwise why not.
  std::optional<std::string> Failure() {
    const auto deadline = std::chrono::steady_clock::now() + kCaptureStart;
    const auto probe = socket_peer::Loopback(probe_.Port());
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      sendto(probe_.Fd(), "", 0, 0, reinterpret_cast<const sockaddr*>(&probe), sizeof probe);
      if (!Tshark("-r " + file_.string() + " -Y udp.port==" + std::to_string(probe_.Port()) + " -e frame.number", 1).empty())
        return std::nullopt;
      std::this_thread::sleep_for(100ms);
    }
    return "dumpcap captured nothing: " + Slurp(log_);
  }

  // Once `complete` says the file holds what it should, or after a while.
  void Stop(const std::function<bool()>& complete = [] { return true; }) {
    if (pid_ <= 0) return;
    const auto deadline = std::chrono::steady_clock::now() + kCaptureStart;
    while (!complete() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // One row per HART-IP packet that carries data: its protocols, then the fields asked for.
  std::vector<std::vector<std::string>> Decode(std::uint16_t port, const std::vector<std::string>& fields) const {
    const auto p = std::to_string(port);
    std::string arguments = "-r " + file_.string() + " -d tcp.port==" + p + ",hart_ip -d udp.port==" + p +
                            ",hart_ip -Y '(tcp.len > 0 || udp) && !udp.port==" + std::to_string(probe_.Port()) +
                            "' -e frame.protocols";
    for (const auto& field : fields) arguments += " -e " + field;
    return Tshark(arguments, fields.size() + 1);
  }

 private:
  std::filesystem::path file_;
  std::string log_;
  socket_peer::Bound probe_{SOCK_DGRAM, false};
  pid_t pid_ = -1;
};

class HartIpCapture : public testing::TestWithParam<hartip::Protocol> {};

// The simulated transmitter, keeping the command number of every request it is handed.
class RecordingDevice final : public ddc::transport::FrameHandler {
 public:
  std::optional<Bytes> Handle(ddc::hart::ByteView request) override {
    commands.push_back(std::to_string(ddc::hart::DecodeFrame(request).command));
    return device_.sim.Handle(request);
  }
  std::vector<std::string> commands;

 private:
  transport_script::Device device_;
};

TEST_P(HartIpCapture, WiresharkDecodesEveryFrameOfADdcSessionAsWhatWasSent) {
  if (!Installed("dumpcap") || !Installed("tshark")) GTEST_SKIP() << "dumpcap or tshark is not installed";
  RecordingDevice device;
  ddc::transport::HartIpServerOptions options;
  options.listen = {"127.0.0.1", 0};
  options.protocol = GetParam();
  ddc::transport::HartIpServer server(device, options);
  const auto file = std::filesystem::path(testing::TempDir()) /
                    ("hartip-" + std::to_string(getpid()) + "-" + std::to_string(server.Port()) + ".pcapng");
  Capture capture(file, server.Port());
  if (const auto failure = capture.Failure()) GTEST_SKIP() << "capturing is not permitted here: " << *failure;

  std::thread serving([&] { server.Run(); });
  const auto scheme = GetParam() == hartip::Protocol::kTcp ? "hartip://" : "hartip+udp://";
  const auto session = ddc::test::RunDdc(
      {"--device", scheme + std::string("127.0.0.1:") + std::to_string(server.Port()), "write", "tag=TANK 9"});
  server.Stop();
  serving.join();
  ASSERT_EQ(session.exit_code, 0) << session.err;
  const std::vector<std::string> fields = {"hart_ip.message_type", "hart_ip.message_id", "hart_ip.pt.command",
                                           "hart_ip.pt.rsp.expanded_device_type", "hart_ip.pt.rsp.tag"};
  // Packets reach the file in batches: the session is there once the answer to its close is.
  capture.Stop([&] {
    const auto rows = capture.Decode(server.Port(), fields);
    return std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row[1] == "1" && row[2] == "1"; });
  });
  const auto rows = capture.Decode(server.Port(), fields);
  std::filesystem::remove(file);
  ASSERT_FALSE(rows.empty()) << "nothing captured";
  std::vector<std::string> requested, device_types, tags;
  for (const auto& row : rows) {
    EXPECT_NE(row[0].find(":hart_ip"), std::string::npos) << row[0];
    EXPECT_EQ(row[0].find("malformed"), std::string::npos) << row[0];
    if (row[1] == "0" && row[2] == "3") requested.push_back(row[3]);
    if (!row[4].empty()) device_types.push_back(row[4]);
    if (row[1] == "1" && !row[5].empty()) tags.push_back(row[5].substr(0, row[5].find_last_not_of(' ') + 1));
  }
  EXPECT_EQ(requested, device.commands);
  // A HART 5 device answers command 0 with its manufacturer (181) and device type (16) in the two
  // bytes a HART 7 decoder reads as one expanded device type.
  ASSERT_FALSE(device_types.empty());
  EXPECT_EQ(std::count(device_types.begin(), device_types.end(), "0xb510"), device_types.size());
  // The tag as the data set read it, then as written and read back.
  ASSERT_GE(tags.size(), 2u);
  EXPECT_EQ(tags.front(), "LT-101");
  EXPECT_EQ(tags.back(), "TANK 9");
}

INSTANTIATE_TEST_SUITE_P(TcpAndUdp, HartIpCapture, testing::Values(hartip::Protocol::kTcp, hartip::Protocol::kUdp),
                         [](const auto& test) { return test.param == hartip::Protocol::kTcp ? "Tcp" : "Udp"; });

}  // namespace

}  // namespace hartip_capture_test
