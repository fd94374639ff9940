// The ddc commands that talk to the device, run as processes against the simulated transmitter:
// describe, read, write, run, table read and write, and the state file kept between runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/sim/transmitter.h"
#include "host/transport/serial.h"
#include "pty_pair.h"
#include "tool_process.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/table_csv.h"
#include "tools/ddc/view/write_check.h"
#include "transport_script.h"

namespace ddc_device_tool_test {

namespace {

using ddc::host::DDValue;
using ddc::test::ReadFile;
using ddc::test::RunDdc;
using ddc::test::TempPath;
using ddc::test::ToolRun;

// The number of points in the linearisation table: the progress lines count to 32, and KeptIn
// reads LEInputLevelManual_1_0 to LEInputLevelManual_1_31.
constexpr std::size_t kPoints = 32;

// Splits on '\n' with getline. A trailing newline adds no empty last line, and an empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line that holds all the words, in this order.
std::string LineWith(const std::string& text, const std::vector<std::string>& words) {
  // Returns the first line in which every word is found. If no line matches, the result is empty,
  // and callers test for that with empty().
  for (const auto& line : Lines(text)) {
    std::size_t at = 0;
    bool all = true;
    for (const auto& word : words) {
      // The search starts at the end of the previous match, so the words must appear in order
      // without overlapping: {"a", "b"} matches "a b" but not "b a".
      at = line.find(word, at);
      if (at == std::string::npos) {
        all = false;
        break;
      }
      at += word.size();
    }
    if (all) return line;
  }
  return {};
}

// A refusal or error: one line on stderr, nothing on stdout, a non-zero exit.
void ExpectOneLineError(const ToolRun& run, const std::string& what, const std::string& call) {
  EXPECT_NE(run.exit_code, 0) << call;
  EXPECT_EQ(run.out, "") << call;
  // rfind at position 0 checks only that stderr starts with "ddc: ".
  EXPECT_EQ(run.err.rfind("ddc: ", 0), 0u) << call << ": " << run.err;
  // Exactly one '\n' means a single line that ends in a newline.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << call << ": " << run.err;
  // An empty `what` always matches, because find("") returns 0; the loop over failing calls relies
  // on this.
  EXPECT_NE(run.err.find(what), std::string::npos) << call << ": " << run.err;
}

// A state file of its own, removed at the end.
class DdcDeviceTool : public testing::Test {
 protected:
  // Removes the folder with the state file and every CSV, SVG or JSON file a test wrote into it.
  void TearDown() override { std::filesystem::remove_all(folder_); }
  ToolRun Ddc(std::vector<std::string> args) {
    // Every command in a fixture test goes to the fixture's own state file, so the commands of one
    // test share one simulated device.
    args.insert(args.begin(), {"--state", state_.string()});
    return RunDdc(args);
  }
  std::filesystem::path File(const std::string& name) const { return folder_ / name; }

  // folder_ is declared before state_, so it is created first; state_ is derived from it.
  std::filesystem::path folder_ = [] {
    auto folder = TempPath("device");
    std::filesystem::create_directories(folder);
    return folder;
  }();
  std::filesystem::path state_ = folder_ / "dev.json";
};

TEST(DdcDescribe, PrintsTheIdentityThenTheTreeInOneLanguage) {
  // Runs without the fixture, so no --state is passed.
  const auto run = RunDdc({"describe"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Compares everything before the "    safety settings" line verbatim. If that line were missing,
  // find would return npos and substr would take the whole output.
  EXPECT_EQ(run.out.substr(0, run.out.find("    safety settings")),
            "device name   Sondaris S / KRX 53x / V1.02\n"
            "description   Level (Microwave)\n"
            "manufacturer  Brenholt+Marr\n"
            "device        sim, tag LT-101, device id 42268\n"
            "access        locked\n"
            "\n"
            "measured values\n"
            "  uncorr meas val.  4.000 m    read only, live  parMeasuredDistanceKRX\n"
            "  dip value         0.000 m    read only, live  parDipValue\n"
            "  dip table state   table off  read only, live  parDipTableState\n"
            "  left dip t.entr.  0          read only, live  parFreeDipTablePoints\n"
            "  pres. map dist.   0.000 m    read only, live  parPresMapRange\n"
            "  echo quality      42 dB      read only, live  parEchoQuality\n"
            "  output current    16.00 mA   read only, live  parCurrentOutput\n"
            "  present error                read only, live  parActualError\n"
            "  previous error               read only, live  parLastError\n"
            "  measured dist.    4.000 m    read only, live  parMeasuredDistance\n"
            "  measured level    6.000 m    read only, live  parMeasuredLevel\n"
            "  application par.  modified   read only, live  parApplicationParameter\n"
            "  custody mode      inactive   read only, live  parCustodyMode\n"
            "  measured value    75 %       read only, live  parMeasuredValue\n"
            "\n"
            "Online\n"
            "  MATRIX GROUP SEL.\n"
            "    basic setup\n"
            "      protocol+sw-no.                          read only        parProtSoftVersionString\n"
            "      tag no.                                  read only        parTagNumber\n"
            "      device name                              not valid, live  parDeviceName\n"
            "      order code                               not valid, live  parOrderCode\n"
            "      tank shape        dome ceiling           read only        parTankShape\n"
            "      medium property   4 ... 10               read only        parDielectricConstant\n"
            "      process cond.     standard               read only        parProcessCondition\n"
            "      empty calibr.     10.000 m               read only        parEmptyCalibration\n"
            "      full calibr.      8.000 m                read only        parFullCalibration\n"
            "      pipe diameter     0.000 mm               not valid        parTubeDiameter\n"
            "      check distance    distance = ok          read only, live  parCheckDistance\n"
            "      range of mapping  0.000 m                read only        parSuppressionDistance\n"
            "      start mapping     off                    read only, live  parStartMappingRecord\n");
  // The rest by structure: every row in the same columns, no raw texts, the measured value last.
  const auto unlock = LineWith(run.out, {"      unlock parameter", " 0 ", "writable", "parOperationCode"});
  // An ASSERT, because the next line takes a position inside this line.
  ASSERT_FALSE(unlock.empty()) << run.out;
  // The variable names of the unlock row and the tank shape row start at the same offset, so rows
  // in different menus share their columns.
  EXPECT_EQ(unlock.find("parOperationCode"), LineWith(run.out, {"parTankShape"}).find("parTankShape"));
  EXPECT_FALSE(LineWith(run.out, {"  DEVICE DATA"}).empty());
  EXPECT_FALSE(LineWith(run.out, {"    Tag ", "LT-101", "writable", "tag"}).empty());
  EXPECT_FALSE(LineWith(run.out, {"  measured value", "75 %", "read only", "parMeasuredValue"}).empty());
  // A "|en|" marker in the output would mean a raw multilingual text was printed instead of one
  // language.
  EXPECT_EQ(run.out.find("|en|"), std::string::npos);
  EXPECT_EQ(run.out.find("parHystereseWidth"), std::string::npos) << "no service menu while locked";

  // The same tree with labels and enumeration texts in German.
  const auto german = RunDdc({"describe", "--lang", "de"});
  ASSERT_EQ(german.exit_code, 0) << german.err;
  EXPECT_FALSE(LineWith(german.out, {"      Tankgeometrie", "Klöpperdeckel", "parTankShape"}).empty()) << german.out;
  EXPECT_EQ(german.out.find("|de|"), std::string::npos);
}

TEST_F(DdcDeviceTool, AWriteIsCheckedFirstAndTheDeviceKeptBetweenRuns) {
  // The refusal names the access level and tells the user how to unlock.
  ExpectOneLineError(Ddc({"write", "parEmptyCalibration=5"}),
                     "parEmptyCalibration: read only at the current access level (locked); write parOperationCode "
                     "with an unlock code; see `ddc help parOperationCode`",
                     "locked");
  // This is the first command on this state file, so the file exists only if the refused write
  // saved one.
  EXPECT_FALSE(std::filesystem::exists(state_)) << "a refusal writes no state";

  // Per the output, the write reports the new value and the old one ("was 0").
  const auto unlocked = Ddc({"write", "parOperationCode=100"});
  ASSERT_EQ(unlocked.exit_code, 0) << unlocked.err;
  EXPECT_FALSE(LineWith(unlocked.out, {"unlock parameter", "100", "was 0", "parOperationCode"}).empty())
      << unlocked.out;
  // Snapshot of the state after unlocking, compared below to show that a refused command changed
  // nothing.
  const auto unlocked_state = ReadFile(state_);
  ASSERT_NE(unlocked_state, "");

  // The first assignment is valid and the second exceeds the limit of 40, and the whole command is
  // refused.
  ExpectOneLineError(Ddc({"write", "parTankShape=bypass", "parEmptyCalibration=50"}),
                     "parEmptyCalibration: 50 is above its upper limit 40", "beyond a limit");
  // Every value of a write is checked before any is sent, so the valid tank shape was not sent
  // either.
  EXPECT_EQ(ReadFile(state_), unlocked_state) << "nothing was sent, not even the first value";

  // Per the output, an enumeration value can be given by its text ("bypass"), and the old value is
  // shown by its text too.
  const auto written = Ddc({"write", "parTankShape=bypass", "parEmptyCalibration=12.5"});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  EXPECT_FALSE(LineWith(written.out, {"tank shape", "bypass", "was dome ceiling", "parTankShape"}).empty())
      << written.out;
  // After unlocking, all three rows read "writable", including pipe diameter, which describe
  // showed as "not valid" before.
  const auto read = Ddc({"read", "parTankShape", "parEmptyCalibration", "parTubeDiameter"});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(Lines(read.out), (std::vector<std::string>{"tank shape     bypass    writable  parTankShape",
                                                       "empty calibr.  12.500 m  writable  parEmptyCalibration",
                                                       "pipe diameter  0.000 mm  writable  parTubeDiameter"}));

  const auto before = ReadFile(state_);
  // Each call is wrong in its own way: unknown names, a missing or unknown value, a failed method
  // run, a missing CSV, or a device nothing listens on.
  const std::vector<std::string> failing[] = {
      {"read", "noSuchVariable"},
      {"write", "noSuchVariable=1"},
      {"write", "parTankShape"},
      {"write", "parTankShape=wedge"},
      {"run", "noSuchMethod"},
      {"describe", "noSuchMenu"},
      {"run", "post_write_Reset", "--fail-at", "0"},
      {"table", "write", File("missing.csv").string()},
      {"--device", "hartip://127.0.0.1", "read", "tag"},
  };
  // The label uses args[1], so every entry needs at least two arguments. With an empty `what`,
  // only the form of the error is checked.
  for (const auto& args : failing) ExpectOneLineError(Ddc(args), "", args.front() + " " + args[1]);
  // None of these failures may change the state file.
  EXPECT_EQ(ReadFile(state_), before);
}

TEST_F(DdcDeviceTool, TheTableGoesToTheDeviceAndComesBackThroughTheState) {
  ASSERT_EQ(Ddc({"write", "parOperationCode=100"}).exit_code, 0);
  std::vector<ddc::tool::TablePoint> table;
  // A table of 32 points built from n, for example n = 4 gives {1.0, 24.0}; the first column runs
  // 0, 0.25, 0.5 and so on.
  for (std::size_t n = 0; n < kPoints; ++n) table.push_back({0.25 * n, 1.5 * n * n});
  // Written without units; the CSV read back later is compared against one built with units.
  std::ofstream(File("in.csv")) << ddc::tool::TableCsv(table);

  const auto written = Ddc({"table", "write", File("in.csv").string()});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  // Captured stdout is not a terminal, so each progress step is printed on its own line.
  EXPECT_NE(written.out.find("status: ENTRY_WRITE_TABLE\npoints 1/32\npoints 2/32\n"), std::string::npos)
      << "plain lines when the output is no terminal:\n"
      << written.out;
  // After the last point, the output shows the remaining status steps and a summary of what the
  // device now uses.
  EXPECT_TRUE(
      written.out.ends_with("points 32/32\nstatus: PRE_ACTIVATE\nstatus: POST_ACTIVATE\n"
                            "status: EXIT_WRITE_TABLE\n32 points written; level/ullage level CU, linearisation "
                            "table on, customer unit % (level in m, volume in %)\n"))
      << written.out;

  const auto read = Ddc({"table", "read", "--csv", File("out.csv").string(), "--plot", File("out.svg").string()});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  // The read-back CSV names the level unit m and the value unit % in its header, so the expected
  // text is built with them.
  EXPECT_EQ(ReadFile(File("out.csv")), ddc::tool::TableCsv(table, "m", "%")) << "the units in the header";
  EXPECT_NE(ReadFile(File("out.svg")).find(">level (m)</text>"), std::string::npos);

  const auto before = ReadFile(state_);
  auto broken = ReadFile(File("in.csv"));
  broken.replace(broken.find("\n1.25,"), 6, "\n1.25x,");
  std::ofstream(File("broken.csv")) << broken;
  ExpectOneLineError(Ddc({"table", "write", File("broken.csv").string()}),
                     File("broken.csv").string() + ", line 7: \"1.25x\" is not a number", "malformed CSV");
  EXPECT_EQ(ReadFile(state_), before);
  table[4].level = 100001;
  std::ofstream(File("beyond.csv")) << ddc::tool::TableCsv(table);
  ExpectOneLineError(
      Ddc({"table", "write", File("beyond.csv").string()}),
      File("beyond.csv").string() + ", line 6: LEInputLevelManual_1_4: 100001 is above its upper limit 100000",
      "a point beyond its limit, named by its line");
  // Neither a malformed CSV nor an out-of-range point changes the state.
  EXPECT_EQ(ReadFile(state_), before);

  // Per the messages, "--fail-at N:C" makes exchange N answer with response code C; here the read
  // of point 9 is refused.
  const auto lost = Ddc({"run", "ReadTableFromDevice_StdLin", "--fail-at", "12:2"});
  // Exit code 3 means the device refused, even though the method itself reached EXIT_READ_TABLE.
  EXPECT_EQ(lost.exit_code, 3);
  EXPECT_NE(lost.out.find("status: EXIT_READ_TABLE\n"), std::string::npos) << lost.out;
  EXPECT_EQ(lost.err,
            "ddc: ReadTableFromDevice_StdLin ended EXIT_READ_TABLE, but the device sent no value for point 9; the "
            "device refused: command read_index_parameter (174) answered response code 2, Invalid selection\n");
}

// Scripts tell "you asked wrongly" from "the device said no", "the device did not answer" and "the
// run was stopped" by the exit code alone.
TEST_F(DdcDeviceTool, TheExitCodeSaysWhatHappened) {
  // Per these cases, exit code 2 means a mistake in the call, 3 a device refusal and 5 an abort;
  // the call after the table shows 4 for a device that does not answer.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string said;  // on stderr
  } cases[] = {
      {{"read", "tag"}, 0, ""},
      {{"frobnicate"}, 2, "A subcommand is required"},
      {{"read", "--frobnicate", "tag"}, 2, "--frobnicate"},
      {{"read", "noSuchVariable"}, 2, "no variable noSuchVariable"},
      {{"show", "noSuchItem"}, 2, "no item named noSuchItem"},
      {{"dump", "--set", "noSuchVariable=1"}, 2, "no variable noSuchVariable"},
      {{"write", "parEmptyCalibration=5"}, 3, "read only at the current access level"},
      {{"run", "__DDC__ResetCCFMethod", "--fail-at", "1:7"},
       3,
       "ddc: __DDC__ResetCCFMethod ended, but the device refused: command reset_configuration_change_flag (38) "
       "answered response code 7, In write protect mode\n"},
      {{"run", "ReadTableFromDevice_StdLin", "--fail-at", "12"},
       5,
       "ddc: ReadTableFromDevice_StdLin was aborted; nothing was written to the device\n"},
      {{"run", "__DDC__ResetCCFMethod", "--fail-at", "2"}, 2, "ddc: --fail-at 2: the run made only 1 exchange\n"},
      {{"run", "ReadTableFromDevice_StdLin", "--fail-at", "40"}, 2, "--fail-at 40: the run made only 34 exchanges"},
      {{"run", "ReadTableFromDevice_StdLin", "--fail-at", "2147483647"}, 2, "N is a whole number from 1 to 10000"},
  };
  for (const auto& c : cases) {
    const auto run = Ddc(c.args);
    // The first and last argument are enough to name the case in a failure message.
    const auto call = c.args.front() + " " + c.args.back();
    EXPECT_EQ(run.exit_code, c.exit_code) << call << ": " << run.err;
    // With an empty `said`, find returns 0, so the successful case passes this check.
    EXPECT_NE(run.err.find(c.said), std::string::npos) << call << ": " << run.err;
  }
  // Port 1 on the loopback address has no listener, so the connection fails and ddc exits 4.
  EXPECT_EQ(RunDdc({"--device", "hartip://127.0.0.1:1", "read", "tag"}).exit_code, 4) << "nothing listens there";
  const auto help = RunDdc({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Exit codes:\n  0  done\n  1  kept for commands that compare"), std::string::npos)
      << help.out;
}

// A submenu shows its variables as they are at the device's access code, which it does not show.
TEST_F(DdcDeviceTool, ASubmenuIsDescribedAtTheDevicesAccessLevel) {
  ASSERT_EQ(Ddc({"write", "parOperationCode=100"}).exit_code, 0);
  // Only the CALIBRATION menu is described, yet the header still reports the access level and the
  // device.
  const auto described = Ddc({"describe", "CALIBRATION"});
  ASSERT_EQ(described.exit_code, 0) << described.err;
  EXPECT_FALSE(LineWith(described.out, {"access", "unlocked"}).empty()) << described.out;
  EXPECT_FALSE(LineWith(described.out, {"device", "tag LT-101"}).empty()) << described.out;
  // Empty calibration is writable here because the unlock on this state file is in force.
  EXPECT_FALSE(LineWith(described.out, {"  empty calibr.", "10.000 m", "writable", "parEmptyCalibration"}).empty())
      << described.out;
}

// An item shown at the device's values reports its own build's problems, not those of the reads
// that fetched the values.
TEST_F(DdcDeviceTool, AnItemShownAtTheDeviceReportsOnlyItsOwnProblems) {
  // Keeps only the lines starting with "diagnostic: "; any other output may differ between the two
  // runs.
  const auto diagnostics = [](const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);)
      if (line.starts_with("diagnostic: ")) lines.push_back(line);
    return lines;
  };
  // One method and one variable, so both kinds of item are checked.
  for (const auto* name : {"read_index_parameter", "parMeasuredValue"}) {
    const auto at_device = Ddc({"show", name});
    ASSERT_EQ(at_device.exit_code, 0) << at_device.err;
    // The run with the device state must report the same diagnostics as the run without one, so
    // problems from reading values never show up as the item's own.
    EXPECT_EQ(diagnostics(at_device.out), diagnostics(RunDdc({"show", name}).out)) << name;
  }
}

// The overspill protection keeps the access code in force: a refused write says so.
TEST_F(DdcDeviceTool, AWriteRefusedByTheOverspillProtectionSaysSo) {
  // One command unlocks and then switches on the overspill protection; the writes go in the order
  // given.
  ASSERT_EQ(Ddc({"write", "parOperationCode=100", "parOperationMode=1"}).exit_code, 0);
  // With the protection on, the access code cannot be lowered, and the refusal names the mode that
  // holds it.
  ExpectOneLineError(Ddc({"write", "parOperationCode=0"}),
                     "parOperationCode: read only while the overspill protection is on (parOperationMode 1)",
                     "overspill");
  // Switching the protection off in the same command does not make parDaaIndex1 writable; it stays
  // read only at the unlocked level.
  ExpectOneLineError(Ddc({"write", "parOperationMode=0", "parDaaIndex1=1"}),
                     "parDaaIndex1: read only at the current access level (unlocked)", "access level");
}

TEST_F(DdcDeviceTool, ATableTheHostNeverHeldIsNotWritten) {
  ASSERT_EQ(Ddc({"write", "parOperationCode=100"}).exit_code, 0);
  const auto before = ReadFile(state_);
  // The write method is refused before it sends anything, because the host has no table points to
  // send.
  const auto refused = Ddc({"run", "WriteTableToDevice_StdLin"});
  ExpectOneLineError(refused, "ddc: the table has no points: read it or enter all 32 first\n", "empty table");
  // Exit code 3, the same as a device refusal.
  EXPECT_EQ(refused.exit_code, 3);
  EXPECT_EQ(ReadFile(state_), before) << "the device untouched";
}

// The points and the linearisation of a state file.
struct KeptTable {
  std::vector<double> levels;
  // -1 until KeptIn fills it from the state file.
  int linearisation = -1;
};

KeptTable KeptIn(const std::filesystem::path& state) {
  // Reads the "values" object, which holds each variable's value by name.
  const auto values = nlohmann::json::parse(ReadFile(state))["values"];
  KeptTable kept{{}, values["parLinearisation"].get<int>()};
  // The levels are LEInputLevelManual_1_0 to LEInputLevelManual_1_31, in point order.
  for (std::size_t n = 0; n < kPoints; ++n)
    kept.levels.push_back(values["LEInputLevelManual_1_" + std::to_string(n)].get<double>());
  return kept;
}

// Waits until the started ddc has printed the text.
bool Printed(const ddc::test::StartedDdc& started, const std::string& text, const std::filesystem::path& where) {
  // The file is polled every 20 ms, up to 1000 times.
  for (int waited = 0; waited < 1000; ++waited) {  // 20 s: a sanitized build is slow
    if (ReadFile(where).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // On timeout, the process is killed so it does not outlive the test, and false makes the
  // caller's ASSERT fail.
  kill(started.pid, SIGKILL);
  return false;
}

// Ctrl-C in the middle of a transfer is the user's Abort: the abort run marks it INVALID, ddc
// says what the device keeps and keeps the state; a second is refused, a third ends ddc at once.
TEST_F(DdcDeviceTool, AnInterruptAbortsTheTransferAndSaysWhatTheDeviceKeeps) {
  ASSERT_EQ(Ddc({"write", "parOperationCode=100"}).exit_code, 0);
  std::vector<ddc::tool::TablePoint> table;
  // Unlike the first table, this one is linear in n, so the points differ from what the device
  // keeps.
  for (std::size_t n = 0; n < kPoints; ++n) table.push_back({0.25 * n, 1.5 * n});
  std::ofstream(File("in.csv")) << ddc::tool::TableCsv(table);
  // The device's points before the write, to check which points the abort left untouched.
  const auto old = KeptIn(state_);
  // Starts ddc in the background without waiting. --sim-delay gives the simulated device a delay
  // per exchange, in milliseconds, so there is time to interrupt it.
  const auto write = [&](const char* delay_ms) {
    return ddc::test::StartDdc(
        {"--state", state_.string(), "--sim-delay", delay_ms, "table", "write", File("in.csv").string()});
  };

  const auto started = write("20");
  // Waits until ten points are reported sent, so the interrupt comes in the middle of the
  // transfer.
  ASSERT_TRUE(Printed(started, "points 10/32\n", started.out_path));
  // SIGINT is what Ctrl-C sends.
  kill(started.pid, SIGINT);
  const auto aborted = ddc::test::Finished(started);
  // Exit code 5, the same as an aborted run.
  EXPECT_EQ(aborted.exit_code, 5) << aborted.err;
  EXPECT_NE(aborted.out.find("WriteTableToDevice_StdLin stops: its user aborted it\nstatus: INVALID\n"),
            std::string::npos)
      << aborted.out;
  // After the failed run, the points are read back from the device, so the state records what the
  // device really holds.
  EXPECT_NE(aborted.out.find("read back from the device after the failed run"), std::string::npos) << aborted.out;
  const auto kept = KeptIn(state_);
  std::size_t taken = 0;
  while (taken < kPoints && kept.levels[taken] == table[taken].level) ++taken;
  EXPECT_GE(taken, 10u);
  EXPECT_LT(taken, kPoints);
  // Every point from `taken` on still holds the device's old value.
  EXPECT_EQ(std::vector<double>(kept.levels.begin() + taken, kept.levels.end()),
            std::vector<double>(old.levels.begin() + taken, old.levels.end()))
      << "the points after the abort are the device's old ones";
  EXPECT_EQ(kept.linearisation, 241) << "manual";
  // The message names the range of new points. For example, taken = 12 gives "after 12 of 32
  // points" and "points 0–11", with an en dash.
  EXPECT_NE(aborted.err.find("ddc: WriteTableToDevice_StdLin was aborted after " + std::to_string(taken) +
                             " of 32 points: the device keeps the new points 0\u2013" + std::to_string(taken - 1) +
                             ", level/ullage level CU, linearisation manual, customer unit %; run the write again "
                             "or restore\n"),
            std::string::npos)
      << aborted.err;

  const auto insisting = write("20");  // reading back 29 values outlasts the next two interrupts
  ASSERT_TRUE(Printed(insisting, "points 10/32\n", insisting.out_path));
  kill(insisting.pid, SIGINT);
  // Waits for the abort to have started, before sending the second interrupt.
  ASSERT_TRUE(Printed(insisting, "status: INVALID\n", insisting.out_path));  // reading back, 20 ms an exchange
  kill(insisting.pid, SIGINT);
  // The second interrupt is refused with "already aborting" on stderr.
  ASSERT_TRUE(Printed(insisting, "already aborting", insisting.err_path));
  // The third interrupt ends ddc at once.
  kill(insisting.pid, SIGINT);
  int status = 0;
  // Waits here, not in Finished, because the raw status is needed to see that the process died of
  // SIGINT rather than exiting.
  waitpid(insisting.pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  // Collects the output of the process that has already been reaped.
  ddc::test::Collected(insisting, status);
}

// A warning reply brings the command's data: the read it answers completes.
TEST_F(DdcDeviceTool, AWarningReplyCompletesTheTableRead) {
  // Each N:C answers exchange N with response code C. These codes are warnings, so the run still
  // ends at EXIT_READ_TABLE and exits 0.
  for (const auto* at : {"1:8", "12:8", "20:14"}) {
    const auto warned = Ddc({"run", "ReadTableFromDevice_StdLin", "--fail-at", at});
    EXPECT_EQ(warned.exit_code, 0) << at << ": " << warned.err;
    EXPECT_NE(warned.out.find("status: EXIT_READ_TABLE\n"), std::string::npos) << at << ": " << warned.out;
  }
}

// A date no calendar has is refused before anything is sent; the device refuses it too. Each date
// is checked as ddc checks a written value; one goes through ddc, as its user meets it.
TEST_F(DdcDeviceTool, RefusesADateThatIsNoCalendarDay) {
  // 2024 is a leap year, so February 29 is accepted.
  ASSERT_EQ(Ddc({"write", "date=2024-02-29"}).exit_code, 0);
  const auto before = ReadFile(state_);
  // The invalid date is refused before anything is sent, with one line naming the date as given.
  ExpectOneLineError(Ddc({"write", "date=2024-02-30"}), "date: \"2024-02-30\" is no calendar date", "through ddc");
  const auto description = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*description);
  // No leap day in 2023, a 31st of April, and month 13 with day 0.
  for (const auto* date : {"2024-02-30", "2023-02-29", "2024-04-31", "1905-13-00"}) {
    try {
      // CheckedValue throws Refusal when it refuses a value; returning normally counts as a
      // failure.
      ddc::tool::CheckedValue(host, "date", date);
      ADD_FAILURE() << date << " taken";
    } catch (const ddc::tool::Refusal& refusal) {
      EXPECT_THAT(refusal.what(), testing::HasSubstr(std::string("date: \"") + date + "\" is no calendar date"));
    }
  }
  // None of the refused dates changed the state.
  EXPECT_EQ(ReadFile(state_), before);
  EXPECT_EQ(Ddc({"read", "tag"}).exit_code, 0);
}

// What ddc prints on a terminal: its stdout is a pseudo-terminal, read until ddc closes it.
std::string OnTerminal(const std::vector<std::string>& args) {
  // The master side of a new pseudo-terminal; O_NOCTTY keeps it from becoming this process's
  // controlling terminal.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  // On failure, the returned text does not contain the expected bar, so the test's checks fail and
  // show why.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo-terminal";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout is opened on the terminal side by its path, so ddc sees a terminal; stdin
  // and stderr are inherited.
  posix_spawn_file_actions_addopen(&actions, 1, ptsname(master), O_WRONLY | O_NOCTTY, 0);
  std::vector<std::string> argv_strings = {DDC_TOOL_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn takes non-const char pointers, so they point into the strings kept alive in
  // argv_strings.
  for (auto& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, DDC_TOOL_PATH, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  std::string out;
  char buffer[4096];
  // Reads until read returns no more data or fails.
  for (ssize_t got; started && (got = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  close(master);
  // Reaps the child so no zombie is left behind.
  if (started) waitpid(pid, nullptr, 0);
  return out;
}

TEST(DdcRun, ShowsAProgressBarOnATerminal) {
  const auto plot = TempPath("plot.svg");
  const auto shown = OnTerminal({"table", "read", "--plot", plot.string()});
  std::filesystem::remove(plot);
  // The first frame shows one '#' and 31 '.'; the leading '\r' starts each frame at the beginning
  // of the line.
  EXPECT_NE(shown.find("\r[#" + std::string(kPoints - 1, '.') + "] points 1/32"), std::string::npos) << shown;
  // The terminal turns each '\n' into "\r\n", so the status line after the full bar ends that way.
  EXPECT_NE(shown.find("\r[" + std::string(kPoints, '#') + "] points 32/32\r\nstatus: EXIT_READ_TABLE\r\n"),
            std::string::npos)
      << shown;
  // "points 2/32" never ends a line, so the bar is redrawn in place rather than printed line by
  // line.
  EXPECT_EQ(shown.find("points 2/32\r\n"), std::string::npos) << "the bar is redrawn in its line";
}

// The state as the device would take it; empty when it is refused.
std::string TakenState(const std::filesystem::path& file) {
  const auto description = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter device(*description);
  try {
    // The device refuses a state it cannot take by throwing StateError, and this helper turns that
    // into an empty string.
    device.ImportState(ReadFile(file));
  } catch (const ddc::sim::StateError&) {
    return {};
  }
  return device.ExportState();
}

TEST_F(DdcDeviceTool, AStateFileIsReplacedWholeOrNotAtAll) {
  // A truncated JSON document.
  std::ofstream(state_) << "{\"device\": ";
  ExpectOneLineError(Ddc({"describe"}), "is not valid JSON", "not JSON");
  // The unreadable file is left as it was.
  EXPECT_EQ(ReadFile(state_), "{\"device\": ");
  std::filesystem::remove(state_);

  ASSERT_EQ(Ddc({"write", "parOperationCode=100"}).exit_code, 0);
  // The state after unlocking, as the device would take it, compared after the leftover temporary
  // file is ignored.
  const auto taken = TakenState(state_);
  ASSERT_NE(taken, "");
  auto other = ReadFile(state_);
  // "\"device_type\": 16" is 17 characters, and it is replaced by the same text with 17.
  other.replace(other.find("\"device_type\": 16"), 17, "\"device_type\": 17");
  std::ofstream(File("other.json")) << other;
  ExpectOneLineError(RunDdc({"--state", File("other.json").string(), "read", "tag"}), "belongs to another device",
                     "another device");
  // A state file for another device is refused without being changed.
  EXPECT_EQ(ReadFile(File("other.json")), other);

  // What an interrupted write leaves behind is never read.
  std::ofstream(File(".dev.json.a1b2c3")) << "{\"device\": {\"dev";
  // The leftover file named like the state file plus a suffix is neither read nor used, so the
  // state stays `taken`.
  ASSERT_EQ(Ddc({"read", "tag"}).exit_code, 0);
  EXPECT_EQ(TakenState(state_), taken);

  // Killed at any moment, the tool leaves the old state or the new one.
  for (int delay_ms = 0; delay_ms <= 140; delay_ms += 20) {
    // Kill delays of 0 to 140 ms in steps of 20. The code alternates between 210 (for multiples of
    // 40) and 100, so each run writes a value different from the last one.
    const auto started = ddc::test::StartDdc({"--state", state_.string(), "write", "parTankShape=2",
                                              "parOperationCode=" + std::to_string(delay_ms % 40 == 0 ? 210 : 100)});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(started.pid, SIGKILL);
    ddc::test::Finished(started);
    // Whenever the process was killed, the file must still be a state the device takes.
    EXPECT_NE(TakenState(state_), "") << "killed after " << delay_ms << " ms";
  }
}

// Two processes on one state file take turns, each reading what the other wrote.
TEST_F(DdcDeviceTool, ProcessesSharingAStateFileLoseNoWrite) {
  constexpr int kWrites = 6;
  const auto writes = [&](const std::string& variable, const std::string& prefix) {
    int failed = 0;
    // Counts the writes that exited non-zero; each value is different, so a lost write would show
    // in the final state.
    for (int n = 1; n <= kWrites; ++n) failed += Ddc({"write", variable + "=" + prefix + std::to_string(n)}).exit_code != 0;
    return failed;
  };
  // The tag writes run on another thread while this thread writes descriptors to the same state
  // file.
  auto tags = std::async(std::launch::async, writes, "tag", "A");
  const auto descriptors_failed = writes("descriptor", "B");
  EXPECT_EQ(tags.get(), 0);
  EXPECT_EQ(descriptors_failed, 0);
  const auto kept = TakenState(state_);
  // Both last values are kept, so no process saved a state read before the other's write.
  EXPECT_NE(kept.find("\"tag\": \"A" + std::to_string(kWrites) + "\""), std::string::npos) << kept;
  EXPECT_NE(kept.find("\"descriptor\": \"B" + std::to_string(kWrites) + "\""), std::string::npos) << kept;

  // A command waits while another holds the file.
  const int held = open(state_.c_str(), O_RDONLY | O_CLOEXEC);
  // An exclusive flock held by the test, released when the descriptor is closed at the end of the
  // release thread.
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(held);
  });
  // The write blocks until the lock is released about 300 ms later, then succeeds.
  const auto waited = Ddc({"write", "tag=WAITED"});
  release.join();
  EXPECT_EQ(waited.exit_code, 0) << waited.err;
  EXPECT_NE(TakenState(state_).find("\"tag\": \"WAITED\""), std::string::npos);
}

// Reads the variables, then writes the values given, at the simulated transmitter kept in the file,
// as a ddc command does.
void OnState(const std::filesystem::path& file, const std::vector<std::string>& read,
             const std::map<std::string, std::string>& written = {}) {
  ddc::tool::DeviceOptions options;
  options.state = file;
  // Only the state file is set; the connection then works with the simulated transmitter kept in
  // that file.
  ddc::tool::Connection connection(ddc::CreateDataModel(), options);
  connection.Run([&] {
    // Reads run before writes, and writes run in the map's key order, not the order given.
    for (const auto& variable : read) connection.Access().Read(variable);
    for (const auto& [variable, value] : written) connection.Access().Write(variable, DDValue(value));
  });
}

// The file is handled where ddc opens the device; the refusals go through ddc, as its user meets them.
TEST_F(DdcDeviceTool, TheStateFileKeepsItsModeLinkAndPermissions) {
  namespace fs = std::filesystem;
  // A newly created state file gets mode 0600.
  OnState(state_, {"tag"});
  EXPECT_EQ(fs::status(state_).permissions(), fs::perms::owner_read | fs::perms::owner_write) << "new: 0600";
  fs::permissions(state_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Replacing the file with the new state keeps the group read permission the user set.
  OnState(state_, {}, {{"tag", "MODE"}});
  EXPECT_EQ(fs::status(state_).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A command that changes nothing leaves the file alone.
  const auto inode = [&] {
    struct stat file {};
    // Returns inode 0 when stat fails, which no inode number matches.
    return stat(state_.c_str(), &file) == 0 ? file.st_ino : 0;
  };
  const auto before = inode();
  // Only reads, so the file is not replaced; a replacement would have given it a new inode.
  OnState(state_, {"tag", "descriptor"});
  EXPECT_EQ(inode(), before);

  // Through a symbolic link, the target is written and the link stays.
  fs::create_symlink(state_, File("link.json"));
  // A write through the link updates the target and leaves the link in place.
  OnState(File("link.json"), {}, {{"tag", "LINKED"}});
  EXPECT_TRUE(fs::is_symlink(File("link.json")));
  EXPECT_NE(TakenState(state_).find("\"tag\": \"LINKED\""), std::string::npos);
  fs::create_symlink(File("nothing.json"), File("dangling.json"));
  // A link to nothing is refused rather than creating its target.
  ExpectOneLineError(RunDdc({"--state", File("dangling.json").string(), "read", "tag"}), "symbolic link to nothing",
                     "dangling link");
  EXPECT_FALSE(fs::exists(File("nothing.json")));

  // A read-only file is read, never replaced.
  fs::permissions(state_, fs::perms::owner_read);
  // The file's contents before the refused write, compared afterwards.
  const auto kept = ReadFile(state_);
  EXPECT_EQ(Ddc({"read", "tag"}).exit_code, 0);
  // A read-only state file can be read, but a write is refused with one line.
  ExpectOneLineError(Ddc({"write", "tag=NEVER"}), "is read only", "read-only file");
  EXPECT_EQ(ReadFile(state_), kept);
  // Its mode is unchanged too.
  EXPECT_EQ(fs::status(state_).permissions(), fs::perms::owner_read);
}

// What the simulated transmitter makes of the state file, as ddc loads it; what the refusal says.
// A refused state leaves the device as it was.
std::string LoadRefusal(const std::filesystem::path& file, ddc::sim::SimulatedTransmitter& device) {
  try {
    // Loads the file with the holder a command uses; a refusal comes out as Refusal.
    ddc::tool::StateFile(file, ddc::tool::StateHolder::kCommand).LoadInto(device);
  } catch (const ddc::tool::Refusal& refusal) {
    return refusal.what();
  }
  // An empty string means the file was taken.
  return {};
}

// Each refusal is checked where ddc loads the file; one goes through ddc, as its user meets it.
TEST_F(DdcDeviceTool, AStateFileIsCheckedValueByValueAndBounded) {
  // Creates a valid state file to change one value at a time.
  ASSERT_EQ(Ddc({"read", "tag"}).exit_code, 0);
  const auto good = nlohmann::json::parse(ReadFile(state_));
  const auto description = ddc::CreateDataModel();
  ddc::sim::SimulatedTransmitter device(*description);
  const struct {
    const char* name;
    nlohmann::json value;
  } refused[] = {{"parOperationCode", "abc"}, {"parOperationCode", 1e300}, {"parOperationCode", -5},
                 {"tag", std::string(300, 'T')}, {"tag", "T\u00c4G"},   {"polling_address", 200}};
  for (const auto& c : refused) {
    auto bad = good;
    // Only one value differs from the good state in each case.
    bad["values"][c.name] = c.value;
    const auto text = bad.dump(2);
    std::ofstream(state_, std::ios::trunc) << text;
    // The refusal names the variable whose value the device cannot hold.
    EXPECT_NE(LoadRefusal(state_, device).find(std::string("cannot hold the value of ") + c.name), std::string::npos)
        << c.name;
    // The refused file is left byte for byte as written.
    EXPECT_EQ(ReadFile(state_), text) << c.name;
  }
  // After the loop, the file still holds the last case, so ddc itself refuses polling_address.
  ExpectOneLineError(Ddc({"read", "tag"}), "cannot hold the value of polling_address", "through ddc");
  auto huge = good;
  // (16 << 20) + 1 = 16777217 characters, one more than 16 MiB in this value alone.
  huge["values"]["message"] = std::string((16 << 20) + 1, 'M');
  const auto text = huge.dump();
  std::ofstream(state_, std::ios::trunc) << text;
  EXPECT_NE(LoadRefusal(state_, device).find("is larger than 16 MiB"), std::string::npos);
  // The oversized file is refused and left at its full size.
  EXPECT_EQ(std::filesystem::file_size(state_), text.size());

  // What a process killed while replacing the file left behind goes.
  std::ofstream(state_, std::ios::trunc) << good.dump(2);
  std::ofstream(File(".dev.json.Zq81xK")) << "{\"dev";
  std::ofstream(File(".dev.json.keep")) << "not ours";
  ASSERT_EQ(Ddc({"read", "tag"}).exit_code, 0);
  // The leftover temporary file is removed, while the file with the ".keep" suffix stays.
  EXPECT_FALSE(std::filesystem::exists(File(".dev.json.Zq81xK")));
  EXPECT_TRUE(std::filesystem::exists(File(".dev.json.keep")));
}

// --- other links ---------------------------------------------------------------------------------

TEST_F(DdcDeviceTool, SimulateServesOverHartIpAndKeepsTheStateWhenStopped) {
  // Port 0 lets the system choose a port; ServedPort reports the port actually in use.
  const auto server = ddc::test::StartDdc({"--state", state_.string(), "simulate", "--listen", "127.0.0.1:0"});
  const auto device = "hartip://127.0.0.1:" + ddc::test::ServedPort(server);
  // The server applies writes to its own simulated device, which reads back as unlocked.
  const auto written = RunDdc({"--device", device, "write", "parOperationCode=100"});
  EXPECT_EQ(written.exit_code, 0) << written.err;
  const auto described = RunDdc({"--device", device, "describe"});
  EXPECT_FALSE(LineWith(described.out, {"device", device + ", tag LT-101"}).empty()) << described.out << described.err;
  EXPECT_FALSE(LineWith(described.out, {"unlock parameter", "100", "writable", "parOperationCode"}).empty());
  // A state file and a --device other than the simulator cannot be combined.
  ExpectOneLineError(RunDdc({"--device", device, "--state", state_.string(), "read", "tag"}),
                     "a state file keeps the simulated transmitter (sim), not device " + device, "state of a link");
  // The file is the server's until it stops: another process is refused at once, not queued.
  const auto started = std::chrono::steady_clock::now();
  // While served, the state file is refused at once instead of waiting for the lock.
  ExpectOneLineError(Ddc({"write", "tag=LOST"}), "is in use by a ddc that serves it", "served file");
  // The refusal must come before the 30 s lock wait would have run out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "not after the 30 s wait";
  const auto second = ddc::test::StartDdc({"--state", state_.string(), "simulate", "--listen", "127.0.0.1:0"});
  // A second server on the same file is refused in the same way.
  ExpectOneLineError(ddc::test::FinishedWithin(second, std::chrono::seconds(10)), "is in use by a ddc that serves it",
                     "twice");
  // SIGTERM stops the server cleanly, and it saves its state on the way out.
  kill(server.pid, SIGTERM);
  const auto stopped = ddc::test::Finished(server);
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  EXPECT_TRUE(stopped.out.ends_with("stopped; the state is in " + state_.string() + "\n")) << stopped.out;
  // The unlock written through the server is in the file; the refused write is not.
  EXPECT_NE(TakenState(state_).find("\"parOperationCode\": 100,"), std::string::npos);
  EXPECT_EQ(TakenState(state_).find("LOST"), std::string::npos);

  // A serial port that does not exist, and an address without a valid port, are each refused with
  // one line naming them.
  ExpectOneLineError(RunDdc({"simulate", "--serial", File("no-such-port").string()}), "no-such-port", "no port");
  ExpectOneLineError(RunDdc({"simulate", "--listen", "127.0.0.1:x"}), "127.0.0.1:x", "no address");
}

// A count of 0 or below would mean no sessions at all or, wrapped around, no bound.
TEST(DdcLinks, SimulateRefusesBoundsOutOfTheirRange) {
  const std::pair<const char*, const char*> bad[] = {
      {"--max-sessions", "-1"}, {"--max-sessions", "0"},     {"--max-sessions", "65"},
      {"--max-uninitiated", "0"}, {"--max-per-address", "-1"},
  };
  for (const auto& [option, count] : bad) {
    const auto call = std::string(option) + " " + count;
    const auto run = ddc::test::FinishedWithin(
        ddc::test::StartDdc({"simulate", "--listen", "127.0.0.1:0", option, count}), std::chrono::seconds(5));
    // Each value is rejected at startup, before the server serves anything.
    ExpectOneLineError(run, std::string(option) + ": Value " + count + " not in range", call);
  }
}

// The tank is set where the device is started, and --stats counts what the command cost, or what
// the server served.
TEST(DdcLinks, TheSimulatedTankIsSetWhereTheDeviceStartsAndTheCostIsCounted) {
  // One stats line on stderr: exchange and byte counts, the time the traffic would take on the
  // named line, and the elapsed time.
  const std::regex stats("ddc: [1-9][0-9]* exchanges? \\([1-9][0-9]* request and [1-9][0-9]* reply bytes\\), "
                         "[0-9]+\\.[0-9]{2} s on a 1200 baud FSK line, [0-9]+\\.[0-9]{2} s elapsed\n");
  // Per the output, a tank level set in the device string reads as 25.0 %.
  const auto in_memory = RunDdc({"--device", "sim?level=2", "--stats", "read", "percent_range"});
  EXPECT_EQ(in_memory.exit_code, 0) << in_memory.err;
  EXPECT_FALSE(LineWith(in_memory.out, {"25.0 %", "percent_range"}).empty()) << in_memory.out;
  // With --stats, stderr holds only the stats line.
  EXPECT_TRUE(std::regex_match(in_memory.err, stats)) << in_memory.err;

  const auto server =
      ddc::test::StartDdc({"--stats", "simulate", "--listen", "127.0.0.1:0", "--level-profile", "ramp:2,2,60"});
  const auto served =
      RunDdc({"--device", "hartip://127.0.0.1:" + ddc::test::ServedPort(server), "--stats", "read", "percent_range"});
  EXPECT_FALSE(LineWith(served.out, {"25.0 %", "percent_range"}).empty()) << served.out << served.err;
  kill(server.pid, SIGTERM);
  const auto stopped = ddc::test::Finished(server);
  EXPECT_EQ(stopped.exit_code, 0);
  // On SIGTERM, the server prints its own stats for everything it served.
  EXPECT_TRUE(std::regex_match(stopped.err, stats)) << stopped.err;
  // Keeps the text before " exchange", which is the "ddc: N" count.
  const auto exchanges = [](const std::string& line) { return line.substr(0, line.find(" exchange")); };
  EXPECT_EQ(exchanges(stopped.err), exchanges(served.err)) << "both ends count the same exchanges";
  const auto identified_only = RunDdc({"--device", "sim", "--stats", "run", ddc::names::GlobalBehavior_Reseting});
  // Per the expected prefix, this run makes exactly one exchange.
  EXPECT_EQ(identified_only.err.rfind("ddc: 1 exchange (", 0), 0u) << identified_only.err;

  for (const auto& [option, value] : {std::pair{"--baud", "12"}, {"--level", "deep"}, {"--level-profile", "sine:5,1,3"}})
    ExpectOneLineError(RunDdc({"simulate", option, value}), std::string(option) + ": ", option);
  // The simulator string takes settings after '?'; an unknown setting is refused by name.
  ExpectOneLineError(RunDdc({"--device", "sim?speed=1", "read", "tag"}), "no setting speed", "sim?speed");
}

TEST(DdcLinks, ReachesADeviceBehindASerialModem) {
  PtyPair pty;
  transport_script::Device served;
  // A simulated device served over one end of a pseudo-terminal, so ddc can use its path like a
  // serial port.
  ddc::transport::SerialServer server(served.sim, pty.ReleaseDevice());
  std::thread serving([&] { server.Run(); });
  const auto read = RunDdc({"--device", "serial:" + pty.Path(), "read", "tag", "parTankShape"});
  // Stopped only after ddc has finished, then the serving thread is joined.
  server.Stop();
  serving.join();
  ASSERT_EQ(read.exit_code, 0) << read.err;
  EXPECT_EQ(Lines(read.out), (std::vector<std::string>{"Tag         LT-101        writable   tag",
                                                       "tank shape  dome ceiling  read only  parTankShape"}));
}

}  // namespace

}  // namespace ddc_device_tool_test
