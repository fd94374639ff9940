// The linearisation table transfer: every step of the read and the write, the states the table
// editor sees, and the ways the write refuses or stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "method_host_fake.h"

namespace table_transfer_test {

namespace {

using ddc::test::Lines;
using ddc::test::MethodScript;
using ddc::test::WithResponseCode;
using ddc::test::WithValues;
using ddc::test::Values;

// Each test runs a method script through the fake method host and compares the recorded log of
// calls with an expected log built here: FullRead, FullWrite and WriteUpToReadBack give that log,
// EditorStates turns a log into the status/progress pairs the editor sees, States builds the
// expected pairs, and Unlocked supplies the operation code a write needs. The table has 32 points
// at Lin2index 212 through 243.
constexpr int kFirstPosition = 212;
constexpr int kPoints = 32;

void Append(Lines& log, const Lines& more) { log.insert(log.end(), more.begin(), more.end()); }

// Gives one log line; for example Line("AssignInt16", "Lin2index", 213) is "AssignInt16 Lin2index
// 213".
std::string Line(const std::string& call, const std::string& name, int value) {
  return call + " " + name + " " + std::to_string(value);
}

// The read makes 2 opening exchanges (174 4, 174 1) plus one 174 2 per point, which gives the 34
// exchanges checked below.
Lines FullRead() {
  Lines log = {"MethodServices ReadTableFromDevice_StdLin",
               "AssignInt16 Lin2index 212",
               "SetCommErrorHandling 127 1",
               "SetNoDeviceHandling 1",
               "SetResponseCodeHandling 0",
               "SetDeviceStatusHandling 255 0",
               "AssignInt32 ProgressCallback_StdLin 0",
               "AssignInt32 StatusCallback_StdLin 0",
               "SaveValues",
               "AssignInt32 StatusCallback_StdLin 7",
               "SaveValues",
               "AddAbortMethod abort_ReadTableFromDevice_StdLin",
               "SendCommandTrans 174 4",
               "AssignInt16 variable_array_index 26",
               "SendCommandTrans 174 1",
               "SaveValues"};
  // Point 1 is at Lin2index 212 and point 32 is at 243; after each point the progress is set to
  // the point's number.
  for (int point = 1; point <= kPoints; ++point)
    Append(log, {Line("AssignInt16", "Lin2index", kFirstPosition + point - 1), "SendCommandTrans 174 2",
                 Line("AssignInt32", "ProgressCallback_StdLin", point), "SaveValues"});
  // Status 8 and a progress of 0 close a read that completed.
  Append(log, {"AssignInt32 StatusCallback_StdLin 8", "AssignInt32 ProgressCallback_StdLin 0", "SaveValues"});
  return log;
}

// Up to the check of the unlock code.
const Lines kWriteOpening = {"MethodServices WriteTableToDevice_StdLin",
                             "AssignInt16 Lin2index 212",
                             "SetCommErrorHandling 127 1",
                             "SetNoDeviceHandling 1",
                             "SetResponseCodeHandling 1",
                             "SetDeviceStatusHandling 255 0",
                             "CopyValue parCustomerUnit_BUFFER parCustomerUnit",
                             "GetInt32 parOperationCode"};

// Up to the read-back of parLinearisation.
Lines WriteUpToReadBack(const Lines& mode_change = {}) {
  // After the unlock check, the mode is read, mode_change is applied, and parLinearisation 241 is
  // written at array index 55 before the 174 1 read-back.
  Lines log = kWriteOpening;
  Append(log, {"AssignInt16 StatusCallback_StdLin 0", "AssignInt16 ProgressCallback_StdLin 0", "SaveValues",
               "AssignInt16 StatusCallback_StdLin 9", "SaveValues", "AddAbortMethod abort_WriteTableToDevice_StdLin",
               "AssignInt16 variable_array_index 126", "SaveValues", "SendCommandTrans 174 1",
               "GetInt16 parLevelUllageMode"});
  // mode_change goes between reading parLevelUllageMode and writing it back at index 126, so only
  // the modes that need changing add a line.
  Append(log, mode_change);
  Append(log, {"AssignInt16 variable_array_index 126", "SaveValues", "SendCommandTrans 175 1",
               "AssignInt16 parLinearisation 241", "AssignInt16 variable_array_index 55", "SaveValues",
               "SendCommandTrans 175 1", "SendCommandTrans 174 1", "GetInt16 parLinearisation"});
  return log;
}

// The exchanges add up to 4 up to the read-back, 1 for the unit at index 26, 32 points and the
// final 175 1 that switches parLinearisation to 4, which is the 38 checked below.
Lines FullWrite() {
  Lines log = WriteUpToReadBack();
  Append(log, {"CopyValue parCustomerUnit parCustomerUnit_BUFFER", "AssignInt16 variable_array_index 26", "SaveValues",
               "SendCommandTrans 175 1"});
  for (int point = 1; point <= kPoints; ++point)
    Append(log, {Line("AssignInt16", "Lin2index", kFirstPosition + point - 1), "SendCommandTrans 175 2",
                 Line("AssignInt16", "ProgressCallback_StdLin", point), "SaveValues"});
  // Status 19 comes before the switch to table 4 and 20 after it; 10 with a progress of 0 ends the
  // write.
  Append(log, {"AssignInt32 StatusCallback_StdLin 19", "SaveValues", "AssignInt16 parLinearisation 4",
               "AssignInt16 variable_array_index 55", "SaveValues", "SendCommandTrans 175 1",
               "AssignInt32 StatusCallback_StdLin 20", "SaveValues", "AssignInt32 StatusCallback_StdLin 10",
               "SaveValues", "AssignInt32 ProgressCallback_StdLin 0", "SaveValues"});
  return log;
}

// The editor's view: status/progress as each SaveValues made them current, repeats left out.
Lines EditorStates(const Lines& log) {
  // "-" marks a value that no line has assigned yet.
  std::string status = "-", progress = "-";
  Lines states;
  for (const auto& line : log) {
    // The value is the text after the last space; only the callback lines use it.
    const auto value = line.substr(line.rfind(' ') + 1);
    if (line.find(" StatusCallback_StdLin ") != std::string::npos) status = value;
    if (line.find(" ProgressCallback_StdLin ") != std::string::npos) progress = value;
    // A pair is recorded only when it differs from the last one, so a SaveValues that changes
    // nothing adds no state.
    if (line == "SaveValues" && (states.empty() || states.back() != status + "/" + progress))
      states.push_back(status + "/" + progress);
  }
  return states;
}

// For example, States({"0/0"}, "7", 2, {"8/0"}) gives 0/0, 7/1, 7/2, 8/0.
Lines States(const Lines& opening, const std::string& status, int points, const Lines& closing) {
  Lines states = opening;
  for (int point = 1; point <= points; ++point) states.push_back(status + "/" + std::to_string(point));
  Append(states, closing);
  return states;
}

// A script whose operation code unlocks the write, unless the values give another.
MethodScript Unlocked(Values values = {}) {
  // 100 is one of the codes the last test finds unlocking.
  values.emplace("parOperationCode", 100);
  return WithValues(std::move(values));
}

class TableTransfer : public ddc::test::WithMethodHost {};

TEST_F(TableTransfer, FullReadMovesEveryPointThenExits) {
  const auto host = Run("ReadTableFromDevice_StdLin");
  EXPECT_EQ(host->record.log, FullRead());
  EXPECT_EQ(host->record.exchanges, 34);
  EXPECT_EQ(EditorStates(host->record.log), States({"0/0", "7/0"}, "7", 32, {"8/0"}));
}

// Communication fails at the tenth point: nine points were reported before the abort method
// marks the transfer invalid.
TEST_F(TableTransfer, ReadFailingAtTheTenthPointReportsNineThenInvalid) {
  MethodScript script;
  // The failing exchange is number 12: the two opening exchanges plus the ten point exchanges,
  // which is also the exchange count checked below.
  script.failing = {2 + 10};
  const auto host = Run("ReadTableFromDevice_StdLin", script);
  EXPECT_EQ(EditorStates(host->record.log), States({"0/0", "7/0"}, "7", 9, {"21/0"}));
  EXPECT_EQ(host->record.exchanges, 12);
}

TEST_F(TableTransfer, FullWriteSwitchesTheTableOnOnlyAfterThe32Points) {
  const auto host = Run("WriteTableToDevice_StdLin", Unlocked({{"parCustomerUnit", 41}}));
  EXPECT_EQ(host->record.log, FullWrite());
  ASSERT_EQ(host->record.exchanges, 38);
  // The progress stays at 32 through statuses 19, 20 and 10 until the last SaveValues resets it to
  // 0.
  EXPECT_EQ(EditorStates(host->record.log), States({"0/0", "9/0"}, "9", 32, {"19/32", "20/32", "10/32", "10/0"}));
  const auto& requests = host->record.requests;
  // requests is indexed from 0, so exchange n is requests[n - 1]; exchanges 1 and 2 come before
  // 241 is assigned, and exchange 38 carries the final 4.
  for (int exchange = 3; exchange < 38; ++exchange)
    EXPECT_EQ(requests[exchange - 1].at("parLinearisation"), 241) << "exchange " << exchange;
  EXPECT_EQ(requests[37].at("parLinearisation"), 4);
  // Exchange 5 is the 175 1 at index 26 that follows the copy of the buffer back into
  // parCustomerUnit.
  EXPECT_EQ(requests[4].at("parCustomerUnit"), 41) << "the unit saved at the start is written";
}

// Output in distance units is switched to customer units; level or ullage is kept.
TEST_F(TableTransfer, WriteTurnsDistanceUnitModesIntoCustomerUnitModes) {
  struct Case {
    int device_mode;
    int written_mode;
    Lines change;
  };
  // Modes 1 and 3 are lowered to 0 and 2; modes 0 and 2 need no assignment, so their change is
  // empty.
  for (const auto& c : {Case{0, 0, {}}, Case{1, 0, {"AssignInt16 parLevelUllageMode 0"}}, Case{2, 2, {}},
                        Case{3, 2, {"AssignInt16 parLevelUllageMode 2"}}}) {
    auto script = Unlocked();
    // replies is keyed by exchange number from 1, so this answers the first read at index 126.
    script.replies[1] = {{"parLevelUllageMode", c.device_mode}};
    const auto host = Run("WriteTableToDevice_StdLin", script);
    const auto expected = WriteUpToReadBack(c.change);
    // The size check comes first so that std::equal never reads past the end of the recorded log.
    ASSERT_GE(host->record.log.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), host->record.log.begin())) << "mode " << c.device_mode;
    // requests[1] is exchange 2, the first 175 1 write at index 126.
    EXPECT_EQ(host->record.requests[1].at("parLevelUllageMode"), c.written_mode) << "mode " << c.device_mode;
    EXPECT_EQ(host->record.requests[1].at("variable_array_index"), 126);
  }
}

// A device that does not keep "manual" gets no point, and the saved unit is not written back.
TEST_F(TableTransfer, WriteEndsInvalidWhenTheDeviceDoesNotKeepManual) {
  auto script = Unlocked({{"parCustomerUnit", 41}});
  // Exchange 3's reply overwrites parCustomerUnit with 45, and exchange 4's read-back answers with
  // 4 in place of 241.
  script.replies[3] = {{"parCustomerUnit", 45}};
  script.replies[4] = {{"parLinearisation", 4}};
  const auto host = Run("WriteTableToDevice_StdLin", script);
  Lines expected = WriteUpToReadBack();
  Append(expected, {"AssignInt32 StatusCallback_StdLin 21", "SaveValues"});
  EXPECT_EQ(host->record.log, expected);
  EXPECT_EQ(host->record.exchanges, 4);
  // No copy from the buffer runs, so the device's 45 stays while the buffer still holds 41.
  EXPECT_EQ(host->script.values.at("parCustomerUnit"), 45);
  EXPECT_EQ(host->script.values.at("parCustomerUnit_BUFFER"), 41);
  EXPECT_EQ(EditorStates(host->record.log), (Lines{"0/0", "9/0", "21/0"}));
}

// Without an unlock code the write aborts before its abort method is registered: nothing is
// sent and the editor's status is left alone.
TEST_F(TableTransfer, WriteWithoutUnlockCodeSendsNothingAndLeavesTheStatus) {
  // Each of these codes ends the script at GetInt32, so StatusCallback_StdLin is never assigned.
  for (int code : {0, 99, 101, 300, 50000, 54320, 54321}) {
    const auto host = Run("WriteTableToDevice_StdLin", WithValues({{"parOperationCode", code}}));
    Lines expected = kWriteOpening;
    expected.push_back("Abort");
    EXPECT_EQ(host->record.log, expected) << code;
    EXPECT_EQ(host->script.values.count("StatusCallback_StdLin"), 0u) << code;
  }
  // Each of these codes goes on to the full 38 exchanges.
  for (int code : {100, 210, 220})
    EXPECT_EQ(Run("WriteTableToDevice_StdLin", Unlocked({{"parOperationCode", code}}))->record.exchanges, 38) << code;
}

}  // namespace

}  // namespace table_transfer_test
