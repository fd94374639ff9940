// Every method end to end: the reference host runs it against the simulated transmitter through
// the in-memory transport, and the tests look at the requests on the line, at what the host
// holds and shows, and at what the device keeps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"

namespace methods_e2e_test {

namespace {

using ddc::host::DDValue;
using ddc::sim::Fault;
using ddc::test::AttachedDevice;
using ddc::test::Request;

// One request per point: point n is read or written at index kFirstPosition + n, for 32 points.
constexpr int kReadIndex = 174;
constexpr int kWriteIndex = 175;
constexpr int kPoints = 32;
constexpr int kFirstPosition = 212;

// The table editor's status and progress are saved to these variables. display->SavedTo lists each
// value saved, in order.
constexpr const char* kStatus = "StatusCallback_StdLin";
constexpr const char* kProgress = "ProgressCallback_StdLin";
// The countdown that the reset and static-refresh methods keep. When a countdown ends,
// kInvokeFunction is set to -2.
constexpr const char* kCountdown = "RESETING_LOCAL";
constexpr const char* kInvokeFunction = "__DDC__INVOKEFUNCTIONID";
constexpr const char* kLevelUllageMode = "parLevelUllageMode";
constexpr const char* kLinearisation = "parLinearisation";
constexpr const char* kCustomerUnit = "parCustomerUnit";
constexpr const char* kLocalCustomerUnit = "parLocalCustomerUnit_StdLin";

// Table editor states.
constexpr int kIdle = 0;
// A clean read saves idle, entry and exit. A clean write adds pre- and post-activate before exit.
// A run that stops ends with invalid.
constexpr int kEntryReadTable = 7;
constexpr int kExitReadTable = 8;
constexpr int kEntryWriteTable = 9;
constexpr int kExitWriteTable = 10;
constexpr int kPreActivate = 19;
constexpr int kPostActivate = 20;
constexpr int kInvalid = 21;

// Device parameter indices.
constexpr int kOperationCodeIndex = 0;
constexpr int kActualErrorIndex = 2;
constexpr int kDistanceUnitIndex = 25;
constexpr int kCustomerUnitIndex = 26;
constexpr int kResetIndex = 35;
constexpr int kLinearisationIndex = 55;
constexpr int kLevelUllageModeIndex = 126;

// 241 sets linearisation to manual entry and 4 to the table. A write sends 241 first and 4 only at
// the end.
constexpr int kLitres = 41;
constexpr int kLinearisationManual = 241;
constexpr int kLinearisationTable = 4;

// Names of point n's level and volume variables, for n from 0 to 31.
std::string Level(int n) { return "LEInputLevelManual_1_" + std::to_string(n); }
std::string Volume(int n) { return "LE_InputVolume_1_" + std::to_string(n); }

// A request as its command and the two-byte index its data start with (-1 without one).
struct Indexed {
  int command;
  int index;
  // EXPECT_EQ uses the defaulted equality, and failures print a request as command[index].
  friend bool operator==(const Indexed&, const Indexed&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Indexed& r) {
    return out << r.command << "[" << r.index << "]";
  }
};
using Line = std::vector<Indexed>;

// The index is read big-endian, so data 0x00, 0xD4 give 212. Requests with fewer than two data
// bytes, such as command 0 or 38, give -1.
Line IndicesOf(const std::vector<Request>& requests) {
  Line out;
  for (const auto& r : requests) out.push_back({r.command, r.data.size() < 2 ? -1 : r.data[0] << 8 | r.data[1]});
  return out;
}

// The byte after the index of a request that writes a one-byte parameter.
int WrittenByte(const Request& request) { return request.data.size() > 2 ? request.data[2] : -1; }

std::vector<DDValue> Values(std::initializer_list<int> values) {
  return std::vector<DDValue>(values.begin(), values.end());
}

// 0, then 1 to `last`, then `after`: progress as the editor sees it.
std::vector<DDValue> Progress(int last, std::optional<int> after = 0) {
  // Progress(2) gives 0, 1, 2, 0. Passing std::nullopt for `after` appends nothing.
  std::vector<DDValue> out;
  for (int n = 0; n <= last; ++n) out.emplace_back(n);
  if (after) out.emplace_back(*after);
  return out;
}

// Points(174, 3) gives 174[212], 174[213], 174[214].
Line Points(int command, int count = kPoints) {
  Line out;
  for (int n = 0; n < count; ++n) out.push_back({command, kFirstPosition + n});
  return out;
}

Line Concat(std::initializer_list<Line> parts) {
  Line out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A read opens by reading the distance unit and the customer unit. A write reads the level-ullage
// mode, writes it back, writes linearisation, then reads linearisation back to check it was kept.
const Line kReadOpening = {{kReadIndex, kDistanceUnitIndex}, {kReadIndex, kCustomerUnitIndex}};
const Line kWriteOpening = {{kReadIndex, kLevelUllageModeIndex},
                            {kWriteIndex, kLevelUllageModeIndex},
                            {kWriteIndex, kLinearisationIndex},
                            {kReadIndex, kLinearisationIndex}};

// The device's table made distinct from the host's, which starts empty.
void FillDeviceTable(AttachedDevice& on) {
  // Level n is 0.25·n and volume 3·n, so point 4 is 1.0 and 12.0.
  for (int n = 0; n < kPoints; ++n) {
    on.device.SetValue(Level(n), 0.25 * n);
    on.device.SetValue(Volume(n), 3.0 * n);
  }
}

// The host's table and its unit, litres.
void FillHostTable(AttachedDevice& on) {
  on.host.SetValue(kCustomerUnit, kLitres);
  for (int n = 0; n < kPoints; ++n) {
    // These are 0.125·n and 2·n, which differ from the device's at every point but point 0.
    on.host.SetValue(Level(n), 0.125 * n);
    on.host.SetValue(Volume(n), 2.0 * n);
  }
}

class MethodsEndToEnd : public ddc::test::WithDevice {};

// --- Reading the table ---------------------------------------------------------------------------

TEST_F(MethodsEndToEnd, AFullReadBringsEveryPointAndReportsEachOne) {
  FillDeviceTable(*this);
  device.SetValue(kCustomerUnit, kLitres);
  host.RunMethod("ReadTableFromDevice_StdLin");

  // Two opening reads, then one read per point in order: 34 requests in all.
  EXPECT_EQ(IndicesOf(Requests()), Concat({kReadOpening, Points(kReadIndex)}));
  for (int n = 0; n < kPoints; ++n) {
    EXPECT_EQ(host.Value(Level(n)), device.Value(Level(n))) << n;
    EXPECT_EQ(host.Value(Volume(n)), device.Value(Volume(n))) << n;
  }
  // Progress saves 0, then each point from 1 to 32, then 0 again.
  EXPECT_EQ(display->SavedTo(kProgress), Progress(kPoints));
  // A clean read ends at exit, not back at idle.
  EXPECT_EQ(display->SavedTo(kStatus), Values({kIdle, kEntryReadTable, kExitReadTable}));
  // The distance unit read goes to its diagnostic copy.
  EXPECT_EQ(host.Value("parDistanceUnit_DIAGNOSTIC"), device.Value("parDistanceUnit"));
  // The customer unit read on the way brings the table editor's copy along.
  EXPECT_EQ(host.Value(kLocalCustomerUnit), DDValue(kLitres));
  EXPECT_TRUE(display->shown.empty());
}

TEST_F(MethodsEndToEnd, AReadStopsOnALostPointButNotOnTheDevicesRefusalOfOne) {
  // A lost exchange stops the read right after the failed request. A refused point is skipped and
  // the read goes on. In every case point 9 is left empty.
  const struct {
    const char* what;
    Fault fault;
    Line requests;
    std::vector<DDValue> progress;
    std::vector<DDValue> status;
  } cases[] = {
      {"communication error", Fault::CommError(), Concat({kReadOpening, Points(kReadIndex, 10)}), Progress(9),
       Values({kIdle, kEntryReadTable, kInvalid})},
      {"no answer", Fault::NoAnswer(), Concat({kReadOpening, Points(kReadIndex, 10)}), Progress(9),
       Values({kIdle, kEntryReadTable, kInvalid})},
      {"response code", Fault::Response(2), Concat({kReadOpening, Points(kReadIndex)}), Progress(kPoints),
       Values({kIdle, kEntryReadTable, kExitReadTable})},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    FillDeviceTable(on);
    // FailAt counts exchanges from 1: the two opening reads, then points 0 to 9, make the twelfth.
    on.device.FailAt(12, c.fault);  // the tenth point
    on.host.RunMethod("ReadTableFromDevice_StdLin");
    EXPECT_EQ(IndicesOf(on.Requests()), c.requests) << c.what;
    EXPECT_EQ(on.display->SavedTo(kProgress), c.progress) << c.what;
    EXPECT_EQ(on.display->SavedTo(kStatus), c.status) << c.what;
    EXPECT_TRUE(on.host.Value(Level(9)).IsEmpty()) << c.what << ": the tenth point is not the device's";
    EXPECT_EQ(on.host.Value(Level(8)), on.device.Value(Level(8))) << c.what;
  }
}

// Inside an abort method, a lost exchange does not stop the run: all 32 points are requested and
// the editor ends at exit.
TEST_F(MethodsEndToEnd, AReadRunningAsAnAbortMethodGoesOnAfterALostExchange) {
  device.FailAt(12, Fault::CommError());
  RunInAbort("ReadTableFromDevice_StdLin");
  EXPECT_EQ(IndicesOf(Requests()), Concat({kReadOpening, Points(kReadIndex)}));
  EXPECT_EQ(display->SavedTo(kStatus), Values({kIdle, kEntryReadTable, kExitReadTable}));
  EXPECT_EQ(display->SavedTo(kProgress), Progress(kPoints));
}

// --- Writing the table ---------------------------------------------------------------------------

TEST_F(MethodsEndToEnd, AFullWriteSendsEveryPointThenSwitchesTheTableOn) {
  Unlock();
  FillHostTable(*this);
  host.RunMethod("WriteTableToDevice_StdLin");

  const auto& requests = Requests();
  // The write opening, the customer unit, the 32 points, then linearisation set to the table: 4 +
  // 1 + 32 + 1 = 38 requests.
  EXPECT_EQ(IndicesOf(requests), Concat({kWriteOpening,
                                         {{kWriteIndex, kCustomerUnitIndex}},
                                         Points(kWriteIndex),
                                         {{kWriteIndex, kLinearisationIndex}}}));
  ASSERT_EQ(requests.size(), 38u);
  // requests[2] is the opening's write of linearisation, and requests[4] writes the customer unit.
  EXPECT_EQ(WrittenByte(requests[2]), kLinearisationManual);
  EXPECT_EQ(WrittenByte(requests[4]), kLitres);
  EXPECT_EQ(WrittenByte(requests[37]), kLinearisationTable) << "the table goes on only after its 32 points";
  for (int n = 0; n < kPoints; ++n) {
    EXPECT_EQ(device.Value(Level(n)), host.Value(Level(n))) << n;
    EXPECT_EQ(device.Value(Volume(n)), host.Value(Volume(n))) << n;
  }
  EXPECT_EQ(device.Value(kLinearisation), DDValue(kLinearisationTable));
  EXPECT_EQ(device.Value(kCustomerUnit), DDValue(kLitres));
  // The buffer holds the unit that was written to the device.
  EXPECT_EQ(host.Value("parCustomerUnit_BUFFER"), DDValue(kLitres));
  EXPECT_EQ(display->SavedTo(kStatus),
            Values({kIdle, kEntryWriteTable, kPreActivate, kPostActivate, kExitWriteTable}));
  EXPECT_EQ(display->SavedTo(kProgress), Progress(kPoints));
  EXPECT_TRUE(display->shown.empty());
}

TEST_F(MethodsEndToEnd, AWriteTurnsOutputInDistanceUnitsIntoCustomerUnits) {
  const struct {
    int mode;
    int written;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}};
  // Modes 0 and 1 are written back as 0, and modes 2 and 3 as 2. The device then keeps the written
  // value.
  for (const auto& c : cases) {
    AttachedDevice on;
    on.Unlock();
    FillHostTable(on);
    on.device.SetValue(kLevelUllageMode, c.mode);
    on.host.RunMethod("WriteTableToDevice_StdLin");
    ASSERT_EQ(on.Requests().size(), 38u) << c.mode;
    EXPECT_EQ(WrittenByte(on.Requests()[1]), c.written) << c.mode;
    EXPECT_EQ(on.device.Value(kLevelUllageMode), DDValue(c.written)) << c.mode;
  }
}

// A device that takes the write of 241 but reads back something else.
TEST_F(MethodsEndToEnd, AWriteEndsInvalidWhenTheDeviceDoesNotKeepManualLinearisation) {
  Unlock();
  FillHostTable(*this);
  // Only the read-back of index 55 is altered. Its last data byte becomes 0, so the check after
  // writing 241 fails.
  line.rewrite = [](const ddc::hart::Frame& request, ddc::hart::Frame& reply) {
    const bool reads_linearisation = request.command == kReadIndex && request.data.size() == 2 &&
                                     request.data[1] == kLinearisationIndex;
    if (reads_linearisation) reply.data.back() = 0;
  };
  host.RunMethod("WriteTableToDevice_StdLin");

  EXPECT_EQ(IndicesOf(Requests()), kWriteOpening) << "no point is sent";
  EXPECT_EQ(display->SavedTo(kStatus), Values({kIdle, kEntryWriteTable, kInvalid}));
  EXPECT_EQ(display->SavedTo(kProgress), Values({0}));
  // parCustomerUnit is never saved when the check fails.
  EXPECT_TRUE(display->SavedTo(kCustomerUnit).empty()) << "the buffer is not copied back";
  EXPECT_NE(device.Value(kCustomerUnit), DDValue(kLitres));
}

TEST_F(MethodsEndToEnd, AWriteWithoutAnUnlockCodeSendsNothingAndLeavesTheEditorAlone) {
  // The editor's state is set by hand so the test can see that a write without the unlock code
  // leaves it as it was.
  host.SetValue(kStatus, kExitReadTable);
  host.SetValue(kProgress, 5);
  host.RunMethod("WriteTableToDevice_StdLin");
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(host.Value(kStatus), DDValue(kExitReadTable));
  EXPECT_EQ(host.Value(kProgress), DDValue(5));
  EXPECT_TRUE(display->saved.empty());
}

// The host believes the device unlocked; the device refuses the first write.
TEST_F(MethodsEndToEnd, AWriteStopsAtTheDevicesFirstRefusal) {
  // The host holds a code of 100, but the device is not unlocked. The opening's first write, the
  // level-ullage mode, is refused with response code 7.
  host.SetValue("parOperationCode", 100);
  host.RunMethod("WriteTableToDevice_StdLin");
  // Only the opening's read and the refused write reached the line.
  EXPECT_EQ(IndicesOf(Requests()), Line(kWriteOpening.begin(), kWriteOpening.begin() + 2));
  EXPECT_EQ(display->SavedTo(kStatus), Values({kIdle, kEntryWriteTable, kInvalid}));
  // Progress saves 0 at the start and 0 again when the run stops.
  EXPECT_EQ(display->SavedTo(kProgress), Values({0, 0}));
  ASSERT_EQ(display->shown.size(), 1u);
  EXPECT_EQ(display->shown[0],
            "WriteTableToDevice_StdLin stops: command write_index_parameter (175) answered response code 7, "
            "In write protect mode");
}

// A host that holds the first point and no other: the second goes out neither as zeros nor at all,
// and the table is not switched on.
TEST_F(MethodsEndToEnd, AWriteStopsAtAPointTheHostDoesNotHold) {
  Unlock();
  FillDeviceTable(*this);
  host.SetValue(kCustomerUnit, kLitres);
  // Point 0 differs from the device's, so it can be seen to have been written.
  host.SetValue(Level(0), 0.5);
  host.SetValue(Volume(0), 5.0);
  // RunMethod returns false when the run stops.
  EXPECT_FALSE(host.RunMethod("WriteTableToDevice_StdLin"));

  EXPECT_EQ(IndicesOf(Requests()), Concat({kWriteOpening, {{kWriteIndex, kCustomerUnitIndex}}, Points(kWriteIndex, 1)}));
  EXPECT_EQ(device.Value(Level(0)), DDValue(0.5));
  // 0.25 is the device's own point 1 from FillDeviceTable, left untouched.
  EXPECT_EQ(device.Value(Level(1)), DDValue(0.25));
  // Linearisation stays at manual from the opening write; the table is never switched on.
  EXPECT_EQ(device.Value(kLinearisation), DDValue(kLinearisationManual));
  EXPECT_EQ(display->SavedTo(kStatus), Values({kIdle, kEntryWriteTable, kInvalid}));
  // Progress saves 0, then 1 after point 0, then 0 when the run stops.
  EXPECT_EQ(display->SavedTo(kProgress), Progress(1));
  EXPECT_EQ(display->shown, std::vector<std::string>{
                                "WriteTableToDevice_StdLin stops: command write_index_parameter (175): its request "
                                "cannot be built: the host holds no value of LEInputLevelManual_1_1: read it or enter "
                                "it first"});
}

// --- Device actions ------------------------------------------------------------------------------

TEST_F(MethodsEndToEnd, ClearingTheConfigurationChangedFlagShowsARefusal) {
  const struct {
    std::optional<Fault> fault;
    std::vector<std::string> shown;
    bool still_changed;
  } cases[] = {
      {std::nullopt, {}, false},
      {Fault::Response(7),
       {"In write protect mode|fr|En mode protection d'écriture|de|Schreibschutz aktiv|kt|kakikomikinnsi mo-do"},
       true},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    on.Unlock();  // an accepted write marks the configuration changed
    if (c.fault) on.device.FailAt(1, *c.fault);
    // The method sends command 38 alone, with no index in its data.
    on.host.RunMethod("__DDC__ResetCCFMethod");
    EXPECT_EQ(IndicesOf(on.Requests()), (Line{{38, -1}}));
    // On refusal, command 38's own text for response code 7 is shown.
    EXPECT_EQ(on.display->shown, c.shown);
    // The configuration-changed flag set by the unlock write is cleared only when the device
    // accepts command 38.
    EXPECT_EQ((on.device.DeviceStatus() & ddc::hart::kStatusConfigurationChanged) != 0, c.still_changed);
  }
}

// Writing parReset reads it back, counts down after command 0 and asks for the host's refresh,
// then reads the 83 parameters a reset changes, the unlock code first.
TEST_F(MethodsEndToEnd, AResetIsReadBackAndCountedDown) {
  constexpr std::size_t kResetRefreshes = 83;
  Unlock();
  access.Write("parReset", 1);
  const auto requests = IndicesOf(Requests());
  // The write, its read-back and command 0, then 83 refresh reads.
  ASSERT_EQ(requests.size(), 3 + kResetRefreshes);
  // Only the first four requests are pinned, ending with the unlock code, which is read first
  // among the refreshes.
  EXPECT_EQ(Line(requests.begin(), requests.begin() + 4),
            (Line{{kWriteIndex, kResetIndex}, {kReadIndex, kResetIndex}, {0, -1}, {kReadIndex, kOperationCodeIndex}}));
  EXPECT_TRUE(display->shown.empty());
  // The countdown ends at 0, and -2 is set to ask for the host's refresh.
  EXPECT_EQ(host.Value(kCountdown), DDValue(0));
  EXPECT_EQ(host.Value(kInvokeFunction), DDValue(-2));
}

TEST_F(MethodsEndToEnd, TheResetCountdownGoesOnOnlyOnceTheDeviceAnswers) {
  // A count of 1 sends command 0, reaches 0 and sets -2. A count of 3 goes to 2 without -2, 0
  // sends nothing, and with no answer the count stays at 1.
  const struct {
    int count;
    std::optional<Fault> fault;
    Line requests;
    DDValue left;
    DDValue function;
  } cases[] = {
      {1, std::nullopt, {{0, -1}}, 0, -2},
      {3, std::nullopt, {{0, -1}}, 2, {}},
      {0, std::nullopt, {}, 0, {}},
      {1, Fault::NoAnswer(), {{0, -1}}, 1, {}},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    on.host.SetValue(kCountdown, c.count);
    if (c.fault) on.device.FailAt(1, *c.fault);
    on.host.RunMethod("GlobalBehavior_Reseting");
    EXPECT_EQ(IndicesOf(on.Requests()), c.requests) << c.count;
    EXPECT_EQ(on.host.Value(kCountdown), c.left) << c.count;
    EXPECT_EQ(on.host.Value(kInvokeFunction), c.function) << c.count;
  }
}

TEST_F(MethodsEndToEnd, TheStaticRefreshCountsDownWithoutTheDevice) {
  const struct {
    int count;
    DDValue left;
    DDValue function;
  } cases[] = {{0, 25, {}}, {1, 1, -2}, {25, 24, {}}, {-3, 25, {}}};
  for (const auto& c : cases) {
    AttachedDevice on;
    on.host.SetValue(kCountdown, c.count);
    on.host.RunMethod("GlobalBehavior_Static_Refresh");
    EXPECT_TRUE(on.Requests().empty());
    EXPECT_EQ(on.host.Value(kCountdown), c.left) << c.count;
    EXPECT_EQ(on.host.Value(kInvokeFunction), c.function) << c.count;
  }
}

TEST_F(MethodsEndToEnd, EditingEitherCustomerUnitMakesTheOtherEqual) {
  // Editing either unit copies the value into the other in the host alone; nothing is sent.
  access.Edit(kLocalCustomerUnit, 44);
  EXPECT_EQ(host.Value(kCustomerUnit), DDValue(44));
  access.Edit(kCustomerUnit, 45);
  EXPECT_EQ(host.Value(kLocalCustomerUnit), DDValue(45));
  EXPECT_TRUE(Requests().empty());
}

// Reading the present error through its copy brings the unlock code up to date when the
// device's has changed.
TEST_F(MethodsEndToEnd, TheDiagnosticReadsChainToTheUnlockCode) {
  const struct {
    int on_device;
    Line requests;
  } cases[] = {
      {0, {{kReadIndex, kActualErrorIndex}, {kReadIndex, kOperationCodeIndex}}},
      {100,
       {{kReadIndex, kActualErrorIndex}, {kReadIndex, kOperationCodeIndex}, {kReadIndex, kOperationCodeIndex}}},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    on.host.SetValue("parOperationCode", 0);
    on.device.SetValue("parOperationCode", c.on_device);
    on.access.Read("parActualError_DIAGNOSTIC");
    EXPECT_EQ(IndicesOf(on.Requests()), c.requests) << c.on_device;
    EXPECT_EQ(on.host.Value("parOperationCode_DIAGNOSTIC"), DDValue(c.on_device));
    EXPECT_EQ(on.host.Value("parOperationCode"), DDValue(c.on_device));
  }
}

TEST_F(MethodsEndToEnd, AStartedMappingRecordReadsThePresentError) {
  const struct {
    int record;
    Line requests;
  } cases[] = {
      {0, {{kReadIndex, 110}}},
      {1, {{kReadIndex, 110}, {kReadIndex, kActualErrorIndex}}},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    on.device.SetValue("parStartMappingRecord", c.record);
    on.device.SetValue("parActualError", 301);
    on.access.Read("parStartMappingRecord");
    EXPECT_EQ(IndicesOf(on.Requests()), c.requests) << c.record;
    EXPECT_EQ(on.host.Value("parActualError"), c.record ? DDValue(301) : DDValue()) << c.record;
  }
}

TEST_F(MethodsEndToEnd, TheHostLearnsThatTheDeviceIsOnline) {
  // The online flag is set to 1 without any exchange with the device.
  host.RunMethod("set__DDC__DTM_is_online");
  EXPECT_EQ(host.Value("__DDC__DTM_is_online"), DDValue(1));
  EXPECT_TRUE(Requests().empty());
}

}  // namespace

}  // namespace methods_e2e_test
