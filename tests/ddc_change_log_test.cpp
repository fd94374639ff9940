// The change log: where it is kept, lines appended whole by processes that write at once, and the
// command line's writes and runs as ddc log shows them, the unlock code's value never in it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ddc/access_codes.h"
#include "ddc/item_names.h"
#include "tool_process.h"
#include "tools/ddc/view/change_log.h"
#include "tools/ddc/view/refusal.h"

namespace ddc_change_log_test {

namespace {

using namespace ddc::tool;

// DefaultChangeLog puts the log beside a given state file. Without one it goes under the XDG state
// folder, and the simulated device without a state gets no log at all.
TEST(DdcChangeLog, KeptBesideTheStateFileElseInTheUsersStateFolder) {
  // HOME is saved and restored at the end, because the environment changes would otherwise carry
  // into later tests in the same process.
  const std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
  EXPECT_EQ(DefaultChangeLog("sim", std::filesystem::path("/plant/tank1/state.json")),
            std::filesystem::path("/plant/tank1/changes.jsonl"));
  // A device address with no state file falls back to XDG_STATE_HOME/ddc/changes.jsonl.
  EXPECT_EQ(DefaultChangeLog("hartip://192.0.2.1", std::nullopt),
            std::filesystem::path("/var/tmp/state/ddc/changes.jsonl"));
  EXPECT_EQ(DefaultChangeLog("sim", std::nullopt), std::nullopt) << "its changes end with the process";
  // A query after sim still counts as the simulated device, so there is still no log.
  EXPECT_EQ(DefaultChangeLog("sim?baud=1200", std::nullopt), std::nullopt);
  setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  setenv("HOME", "/home/op", 1);
  // With XDG_STATE_HOME ignored, the folder falls back to HOME/.local/state/ddc.
  EXPECT_EQ(DefaultChangeLog("serial:/dev/ttyUSB0", std::nullopt),
            std::filesystem::path("/home/op/.local/state/ddc/changes.jsonl"));
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", home.c_str(), 1);
}

TEST(DdcChangeLog, LinesOfProcessesThatAppendAtOnceStayWhole) {
  // Neither "folder" nor "made" exists yet, so the appends must create the parent folders.
  const ChangeLog log(ddc::test::TempPath("folder") / "made" / "changes.jsonl");
  constexpr int kProcesses = 4;
  constexpr int kLines = 50;
  const std::string long_value(6000, 'x');  // more than a pipe's atomic write, less than a page
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    // Each child appends its 50 lines, then leaves by _exit, which skips the at-exit handlers and
    // gtest teardown it copied from the parent.
    if (const pid_t child = fork(); child == 0) {
      for (int n = 0; n < kLines; ++n)
        log.Append({"cli:test", "cli"}, {{"tag", "LT"}}, {{"n", n}, {"value", long_value}});
      _exit(0);
    } else {
      children.push_back(child);
    }
  }
  for (const auto child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // A status of 0 means the child exited with 0 and was not killed by a signal.
    EXPECT_EQ(status, 0);
  }
  const auto lines = log.Read();
  // 4 processes times 50 lines is 200 lines: none lost and none run together.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kProcesses * kLines));
  // Each line holds its whole 6000-character value, so no two processes' writes interleaved within
  // a line.
  for (const auto& line : lines) EXPECT_EQ(line.value("value", ""), long_value);
  // Read with a count returns only that many lines.
  EXPECT_EQ(log.Read(3).size(), 3u);
  // The file must not be readable by other users.
  EXPECT_EQ((std::filesystem::status(log.File()).permissions() & std::filesystem::perms::others_read),
            std::filesystem::perms::none);

  // Appends a line cut off inside its JSON, so the next Read must refuse the file.
  std::ofstream(log.File(), std::ios::app) << "{\"cut\": \n";
  try {
    log.Read();
    ADD_FAILURE() << "a line that is no JSON was read";
  } catch (const PartRefused& refused) {
    // Lines are numbered from 1: 200 whole lines, then the cut one is number 201.
    EXPECT_EQ(refused.Number(), static_cast<std::size_t>(kProcesses * kLines + 1));
  }
  // A log file that does not exist reads as empty rather than failing.
  EXPECT_TRUE(ChangeLog(ddc::test::TempPath("none")).Read().empty()) << "nothing logged yet";
}

TEST(DdcChangeLog, TheCommandLinesWritesAndRunsAsDdcLogShowsThem) {
  const auto folder = ddc::test::TempPath("device");
  std::filesystem::create_directories(folder);
  const auto state = (folder / "state.json").string();
  // The unlock code's value is written as parOperationCode; it must never appear in the log.
  const auto code = std::to_string(ddc::access::kUnlockCode2);
  const auto wrote = ddc::test::RunDdc(
      {"--state", state, "write", std::string(ddc::names::parOperationCode) + "=" + code, "tag=LT-7"});
  ASSERT_EQ(wrote.exit_code, 0) << wrote.err;
  ASSERT_EQ(ddc::test::RunDdc({"--state", state, "run", "__DDC__ResetCCFMethod"}).exit_code, 0);

  const auto shown = ddc::test::RunDdc({"--state", state, "log", "--json"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  const auto changes = nlohmann::json::parse(shown.out)["changes"];
  ASSERT_EQ(changes.size(), 3u) << shown.out;
  for (const auto& change : changes) {
    EXPECT_TRUE(change["who"].get<std::string>().starts_with("cli:")) << change;
    EXPECT_EQ(change["from"], "cli");
    // Every entry names the device, its long address a 10-character string.
    EXPECT_EQ(change["device"]["long_address"].get<std::string>().size(), 10u) << change;
    EXPECT_TRUE(change["time"].get<std::string>().ends_with("Z"));
  }
  // Whole-object comparison, so any extra key such as old or new fails it. time, who and device
  // are copied from the entry because they vary from run to run.
  EXPECT_EQ(changes[0], (nlohmann::json{{"time", changes[0]["time"]},
                                        {"who", changes[0]["who"]},
                                        {"from", "cli"},
                                        {"device", changes[0]["device"]},
                                        {"variable", ddc::names::parOperationCode},
                                        {"withheld", true}}))
      << "the unlock code is logged as written, without its values";
  EXPECT_EQ(changes[1]["variable"], "tag");
  EXPECT_EQ(changes[1]["new"], "LT-7");
  EXPECT_EQ(changes[1]["device"]["tag"], "LT-7");
  EXPECT_EQ(changes[2]["method"], "__DDC__ResetCCFMethod");
  EXPECT_EQ(changes[2]["outcome"], "completed");

  const auto last = ddc::test::RunDdc({"--state", state, "log", "--tail", "1"});
  EXPECT_EQ(last.exit_code, 0) << last.err;
  // --tail 1 shows only the run, the last entry, in the text form.
  EXPECT_NE(last.out.find("run __DDC__ResetCCFMethod: completed"), std::string::npos) << last.out;
  EXPECT_EQ(last.out.find("LT-7 -> "), std::string::npos) << last.out;
  // Exit code 2, since ddc log has no log to show for the simulated transmitter without a state.
  EXPECT_EQ(ddc::test::RunDdc({"log"}).exit_code, 2) << "the simulated transmitter without a state keeps no log";
  std::filesystem::remove_all(folder);
}

}  // namespace

}  // namespace ddc_change_log_test
