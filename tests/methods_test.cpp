// Methods: attributes and validity, the body frame with its abort run, and the device actions.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/reference_host.h"
#include "method_host_fake.h"
#include "methods/body_terms.h"
#include "untouchable_host.h"

namespace methods_test {

namespace {

using namespace ddc::host;
using ddc::test::Lines;
using ddc::test::MethodScript;
using ddc::test::WithResponseCode;
using ddc::test::WithValues;

// Joins the parts in order into one log, so an expected log can be built from shared pieces:
// Concat({{"a"}, {"b", "c"}}) gives a, b, c, and an empty part adds nothing.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A log line counts as an exchange when it begins with "Send" (SendCommand, SendCommandTrans,
// SendWithStatus) or with "DisplayResponseStatus". rfind with position 0 only tests the prefix.
// This count has to agree with the fake's numbering of exchanges in script.failing, or the
// aborted-exchange comparison below would cut the log at the wrong line.
bool IsExchange(const std::string& line) {
  return line.rfind("Send", 0) == 0 || line.rfind("DisplayResponseStatus", 0) == 0;
}

// The log up to and including its n-th exchange.
Lines UpToExchange(const Lines& log, int n) {
  // n is counted down only on exchange lines. For {"A", "Send 1", "B", "Send 2"} and n = 1 the
  // result is {"A", "Send 1"}. If n is 0, negative or beyond the last exchange, --n never reaches
  // 0 and the whole log is returned.
  Lines out;
  for (const auto& line : log) {
    out.push_back(line);
    if (IsExchange(line) && --n == 0) break;
  }
  return out;
}

// Lines the GlobalBehavior methods log right after their MethodServices line, before any step of
// their own; the countdown and nested-abort expectations below splice them in there.
const Lines kLostDeviceAborts = {"SetCommErrorHandling 127 1", "SetNoDeviceHandling 1", "SetResponseCodeHandling 0",
                                 "SetDeviceStatusHandling 255 0"};

// --- Attributes and validity ------------------------------------------------------------------

TEST(MethodAttributes, LabelHelpAndClassSetAsDeclaredTheRestUntouched) {
  // The label and help strings are expected verbatim, with every language segment, as the
  // attributes of __DDC__ResetCCFMethod.
  const std::string reset_label = "|en|Clear Configuration Changed Flag|de|Löschen des Konfigurationsmerkers";
  const std::string reset_help =
      "|en|Clear the Configuration Changed Flag of the device. It has to be cleared manually.|de|Zurücksetzen des "
      "Konfigurationsmerkers (Configuration Changed Flag). Es muss vom Anwender manuell zurückgesetzt werden.";
  // Classes set on every fresh object before the call. A method whose builder leaves the class set
  // alone reports exactly these, while __DDC__ResetCCFMethod must end with {9, 12}.
  const std::vector<std::int32_t> host_flags = {3, 12};
  // An empty label or help means the builder must leave that attribute unset, not set it to an
  // empty string.
  struct Case {
    const char* method;
    std::optional<std::string> label;
    std::optional<std::string> help;
    std::vector<std::int32_t> classes;
  };
  const std::vector<Case> cases = {
      {"post_read_parStartMappingRecord", {}, {}, host_flags},
      {"__DDC__ResetCCFMethod", reset_label, reset_help, {9, 12}},
      {"post_write_Reset", {}, {}, host_flags},
      {"m_CopyLocalToDevice_CustomerUnit", "m_CopyLocalToDevice_CustomerUnit", {}, host_flags},
      {"m_CustomerUnit_CopyLocalToDevice", "m_CustomerUnit_CopyLocalToDevice", {}, host_flags},
      {"abort_ReadTableFromDevice_StdLin", "abort_ReadTableFromDevice_StdLin", {}, host_flags},
      {"ReadTableFromDevice_StdLin", "ReadTableFromDevice_StdLin", {}, host_flags},
      {"abort_WriteTableToDevice_StdLin", "WriteTableToDevice_00", {}, host_flags},
      {"WriteTableToDevice_StdLin", "WriteTableToDevice_StdLin", {}, host_flags},
      {"post_read_parActualError_DIAGNOSTIC", {}, {}, host_flags},
      {"post_read_parOperationCode_DIAGNOSTIC", {}, {}, host_flags},
      {"GlobalBehavior_InvokeRefreshAfterReset", {}, {}, host_flags},
      {"GlobalBehavior_Reseting", {}, {}, host_flags},
      {"GlobalBehavior_Static_Refresh", {}, {}, host_flags},
      {"set__DDC__DTM_is_online", {}, {}, host_flags},
  };
  ddc::test::UntouchableHost host;
  const auto dm = ddc::CreateDataModel();
  for (const auto& c : cases) {
    auto obj = std::make_shared<DDMethod>();
    // Presetting the flags makes "the rest untouched" observable: a builder that cleared the set
    // would drop 3.
    for (auto flag : host_flags) obj->ClassSet()->Item(flag, true);
    // The pointer is copied so that both the returned pointer and obj itself can be checked to
    // still be the very object handed in, never a replacement.
    const auto given = obj;
    EXPECT_EQ(dm->ComputeMethodAttrs(host, host, c.method, obj), given) << c.method;
    EXPECT_EQ(obj, given) << c.method;
    EXPECT_EQ(obj->Label(), c.label) << c.method;
    EXPECT_EQ(obj->Help(), c.help) << c.method;
    EXPECT_EQ(obj->ClassSet()->SetIndices(), c.classes) << c.method;
  }
  // With no object, a known method throws HostError, while an unknown name returns nullptr without
  // throwing, because no builder runs for it.
  std::shared_ptr<DDMethod> nothing;
  EXPECT_THROW(dm->ComputeMethodAttrs(host, host, "post_write_Reset", nothing), HostError);
  EXPECT_EQ(dm->ComputeMethodAttrs(host, host, "nosuchmethod", nothing), nullptr) << "no builder runs";
}

// For each name, the unknown one included, and for both flag values, validity is just the object's
// Valid flag read back, and no label is built on the way.
TEST(MethodAttributes, ValidityIsTheHostsFlagForEveryName) {
  ddc::test::UntouchableHost host;
  const auto dm = ddc::CreateDataModel();
  for (const char* name : {"WriteTableToDevice_StdLin", "__DDC__ResetCCFMethod", "post_write_Reset",
                           "set__DDC__DTM_is_online", "nosuchmethod"}) {
    for (bool flag : {true, false}) {
      auto obj = std::make_shared<DDMethod>();
      obj->Valid(flag);
      EXPECT_EQ(dm->ComputeMethodValidity(host, host, name, obj), flag) << name;
      EXPECT_FALSE(obj->Label()) << name << ": validity builds no attributes";
    }
  }
}

// --- The body frame and the abort run ---------------------------------------------------------

class MethodFrame : public ddc::test::WithMethodHost {};

// A body whose exchange aborts makes the abort run and stops: after the aborted exchange the log
// holds only its abort methods' lines, whichever exchange it was.
TEST_F(MethodFrame, AnAbortedExchangeEndsTheBodyAfterTheAbortRun) {
  // What the read body's abort method adds after the aborted exchange: the Items lookup, its own
  // services, the two callback assignments, SaveValues, then its handover to GetMethod. The write
  // abort assigns the same values as Int16 rather than Int32.
  const Lines read_abort_run = {"Items",
                                "MethodServices abort_ReadTableFromDevice_StdLin",
                                "AssignInt32 StatusCallback_StdLin 21",
                                "AssignInt32 ProgressCallback_StdLin 0",
                                "SaveValues",
                                "GetMethod abort_ReadTableFromDevice_StdLin"};
  const Lines write_abort_run = {"Items",
                                 "MethodServices abort_WriteTableToDevice_StdLin",
                                 "AssignInt16 StatusCallback_StdLin 21",
                                 "AssignInt16 ProgressCallback_StdLin 0",
                                 "SaveValues",
                                 "GetMethod abort_WriteTableToDevice_StdLin"};
  // An empty abort_run is for methods without an abort method: their log simply ends at the
  // aborted exchange.
  struct Case {
    const char* method;
    MethodScript script;
    Lines abort_run;
  };
  const std::vector<Case> cases = {
      {"ReadTableFromDevice_StdLin", {}, read_abort_run},
      {"WriteTableToDevice_StdLin", WithValues({{"parOperationCode", 100}, {"parLevelUllageMode", 3}}),
       write_abort_run},
      {"__DDC__ResetCCFMethod", WithResponseCode(7), {}},
      {"post_read_parStartMappingRecord", WithValues({{"parStartMappingRecord", 1}}), {}},
      {"post_write_Reset", {}, {}},
      {"post_read_parActualError_DIAGNOSTIC", {}, {}},
      {"post_read_parOperationCode_DIAGNOSTIC", WithValues({{"parOperationCode", 100}}), {}},
      {"GlobalBehavior_Reseting", WithValues({{"RESETING_LOCAL", 1}}), {}},
  };
  // Each method first runs undisturbed to learn its log and its number of exchanges. The ASSERT
  // keeps a case from passing vacuously with no exchange to abort.
  for (const auto& c : cases) {
    const auto whole = Run(c.method, c.script);
    ASSERT_GT(whole->record.exchanges, 0) << c.method;
    for (int n = 1; n <= whole->record.exchanges; ++n) {
      // A fresh copy per n, so only exchange n fails. With three exchanges the runs fail {1}, {2}
      // and {3} in turn.
      auto script = c.script;
      script.failing = {n};
      EXPECT_EQ(Log(c.method, script), Concat({UpToExchange(whole->record.log, n), c.abort_run}))
          << c.method << " aborted at exchange " << n;
    }
  }
}

// With InAbort set (the third argument to Log), even a run where every exchange fails must log
// exactly what the undisturbed run logged, because the body ignores the aborts and goes on.
TEST_F(MethodFrame, InAbortTheBodyGoesOnAfterAbortedExchanges) {
  struct Case {
    const char* method;
    MethodScript script;
  };
  for (const auto& c : {Case{"ReadTableFromDevice_StdLin", {}},
                        Case{"GlobalBehavior_Reseting", WithValues({{"RESETING_LOCAL", 1}})}}) {
    const auto whole = Run(c.method, c.script);
    auto failing = c.script;
    for (int n = 1; n <= whole->record.exchanges; ++n) failing.failing.insert(n);
    EXPECT_EQ(Log(c.method, failing, true), whole->record.log) << c.method;
  }
}

// The host may list abort methods of its own: each is looked up and runs nested, with the
// caller's Obj and InAbort true (so the countdown goes on past its own aborted exchange), and
// only then is every one handed to GetMethod.
TEST_F(MethodFrame, AbortMethodsRunNestedWithTheCallersObjThenGoToGetMethod) {
  // Exchange 1 (SendCommandTrans 174 1) fails in post_write_Reset, so the host's two abort methods
  // run nested. Exchange 2 is GlobalBehavior_Reseting's SendCommand 0, which also fails, yet its
  // countdown still goes from 1 to 0 and requests function -2. Only after both bodies have run
  // does each one go to GetMethod, in the order listed.
  MethodScript script;
  script.values = {{"RESETING_LOCAL", 1}};
  script.failing = {1, 2};
  script.host_abort_methods["post_write_Reset"] = {"GlobalBehavior_Reseting", "set__DDC__DTM_is_online"};
  const auto host = Run("post_write_Reset", script);
  EXPECT_EQ(host->record.log,
            Concat({{"MethodServices post_write_Reset", "AssignInt32 variable_array_index 35", "SendCommandTrans 174 1",
                     "Items", "MethodServices GlobalBehavior_Reseting"},
                    kLostDeviceAborts,
                    {"GetInt16 RESETING_LOCAL", "SendCommand 0", "GetInt16 RESETING_LOCAL",
                     "AssignInt16 __DDC__INVOKEFUNCTIONID -2", "AssignInt16 RESETING_LOCAL 0", "SaveValues", "Items",
                     "MethodServices set__DDC__DTM_is_online", "AssignInt16 __DDC__DTM_is_online 1", "SaveValues",
                     "GetMethod GlobalBehavior_Reseting", "GetMethod set__DDC__DTM_is_online"}}));
  // Three MethodServices calls, post_write_Reset and the two nested ones, must all have received
  // the fixture's obj.
  EXPECT_EQ(host->record.services_objs, std::vector<const DDMethod*>(3, obj.get()));
}

// A host that answers nothing for the services makes Execute throw HostError with this exact text.
// ADD_FAILURE catches a run that returns instead.
TEST_F(MethodFrame, FailuresOfTheHostReachTheHost) {
  auto without_services = NewHost();
  without_services->answers_services = false;
  try {
    Execute(*without_services, "post_write_Reset");
    ADD_FAILURE() << "a run without services went on";
  } catch (const HostError& error) {
    EXPECT_STREQ(error.what(), "the host answered nothing for the method services of post_write_Reset");
  }

  // The first exchange fails, so the abort method is looked up in an empty item list. The lookup
  // fails with HostError, and the log ends at that "Items" line with nothing of the abort body
  // after it.
  MethodScript failing_first;
  failing_first.failing = {1};
  auto without_items = NewHost(failing_first);
  without_items->items = std::make_shared<DDItemList>();
  EXPECT_THROW(Execute(*without_items, "ReadTableFromDevice_StdLin"), HostError);
  EXPECT_EQ(without_items->record.log.back(), "Items") << "the abort method does not run when its lookup fails";
}

// Names are matched exactly: a different case, a trailing space or an empty name runs nothing and
// logs nothing.
TEST_F(MethodFrame, UnknownNameRunsNothing) {
  for (const char* name : {"readtablefromdevice_stdlin", "post_write_Reset ", ""})
    EXPECT_EQ(Log(name), Lines{}) << name;
}

// --- Device actions --------------------------------------------------------------------------

class DeviceActions : public ddc::test::WithMethodHost {};

// steps holds what follows the "MethodServices <method>" line that every run begins with.
TEST_F(DeviceActions, StepsInOrder) {
  struct Case {
    const char* method;
    MethodScript script;
    Lines steps;
  };
  // SendWithStatus 38 is the only exchange here. A response code of 7 or 255 appends
  // DisplayResponseStatus 38 with that code, and the default script appends nothing.
  const Lines clear_flag = {"SetResponseCodeHandling 0", "SetXmtrResponseCodeHandling 0",
                            "SetDeviceStatusHandling 255 0", "SetXmtrDeviceStatusHandling 255 0", "SendWithStatus 38"};
  // Some methods appear twice, because the values chosen decide the steps. parStartMappingRecord
  // at its default gives only the read, while -1 adds an index assignment and a command 174. Equal
  // operation codes (210 and 210) give only the two reads, while 100 against 210 adds an
  // assignment and a send.
  const std::vector<Case> cases = {
      {"post_read_parStartMappingRecord", {}, {"GetInt16 parStartMappingRecord"}},
      {"post_read_parStartMappingRecord",
       WithValues({{"parStartMappingRecord", -1}}),
       {"GetInt16 parStartMappingRecord", "AssignInt16 variable_array_index 2", "SendCommand 174"}},
      {"post_write_Reset", {}, {"AssignInt32 variable_array_index 35", "SendCommandTrans 174 1"}},
      {"post_read_parActualError_DIAGNOSTIC", {}, {"SendCommandTrans 174 3"}},
      {"post_read_parOperationCode_DIAGNOSTIC",
       WithValues({{"parOperationCode", 210}, {"parOperationCode_DIAGNOSTIC", 210}}),
       {"GetInt32 parOperationCode_DIAGNOSTIC", "GetInt32 parOperationCode"}},
      {"post_read_parOperationCode_DIAGNOSTIC",
       WithValues({{"parOperationCode", 210}, {"parOperationCode_DIAGNOSTIC", 100}}),
       {"GetInt32 parOperationCode_DIAGNOSTIC", "GetInt32 parOperationCode", "AssignInt32 variable_array_index 0",
        "SendCommandTrans 174 1"}},
      {"__DDC__ResetCCFMethod", {}, clear_flag},
      {"__DDC__ResetCCFMethod", WithResponseCode(7), Concat({clear_flag, {"DisplayResponseStatus 38 7"}})},
      {"__DDC__ResetCCFMethod", WithResponseCode(255), Concat({clear_flag, {"DisplayResponseStatus 38 255"}})},
      {"m_CopyLocalToDevice_CustomerUnit", {}, {"CopyValue parCustomerUnit parLocalCustomerUnit_StdLin", "SaveValues"}},
      {"m_CustomerUnit_CopyLocalToDevice", {}, {"CopyValue parLocalCustomerUnit_StdLin parCustomerUnit", "SaveValues"}},
      {"GlobalBehavior_InvokeRefreshAfterReset", {}, {"AssignInt16 RESETING_LOCAL 1", "SaveValues"}},
      {"set__DDC__DTM_is_online", {}, {"AssignInt16 __DDC__DTM_is_online 1", "SaveValues"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Log(c.method, c.script), Concat({{"MethodServices " + std::string(c.method)}, c.steps})) << c.method;
}

// RESETING_LOCAL counts down: after a reset only while the device answers command 0, on a
// static refresh without any exchange; when it runs out the host is asked for function -2.
TEST_F(DeviceActions, ResetCountdowns) {
  // count is the RESETING_LOCAL value the script starts from.
  struct Case {
    const char* method;
    std::int32_t count;
    Lines steps;
  };
  // After a reset, a countdown step reads the counter, sends command 0, and reads it again before
  // assigning.
  const Lines answered = {"GetInt16 RESETING_LOCAL", "SendCommand 0", "GetInt16 RESETING_LOCAL"};
  const Lines requested = {"AssignInt16 __DDC__INVOKEFUNCTIONID -2"};
  // Tracing the cases: Reseting from 1 requests function -2 and sets 0, from 3 sets 2 without a
  // request, and from 0 or -4 only reads. Static_Refresh from 0 or -4 restarts at 25, from 2 sets
  // 1, and from 25 sets 24. From 1 it requests -2 and saves without assigning the counter.
  const std::vector<Case> cases = {
      {"GlobalBehavior_Reseting", 1, Concat({answered, requested, {"AssignInt16 RESETING_LOCAL 0", "SaveValues"}})},
      {"GlobalBehavior_Reseting", 3, Concat({answered, {"AssignInt16 RESETING_LOCAL 2", "SaveValues"}})},
      {"GlobalBehavior_Reseting", 0, {"GetInt16 RESETING_LOCAL"}},
      {"GlobalBehavior_Reseting", -4, {"GetInt16 RESETING_LOCAL"}},
      {"GlobalBehavior_Static_Refresh", 0, {"GetInt16 RESETING_LOCAL", "AssignInt16 RESETING_LOCAL 25", "SaveValues"}},
      {"GlobalBehavior_Static_Refresh", -4, {"GetInt16 RESETING_LOCAL", "AssignInt16 RESETING_LOCAL 25", "SaveValues"}},
      {"GlobalBehavior_Static_Refresh", 1, Concat({{"GetInt16 RESETING_LOCAL"}, requested, {"SaveValues"}})},
      {"GlobalBehavior_Static_Refresh", 2, {"GetInt16 RESETING_LOCAL", "AssignInt16 RESETING_LOCAL 1", "SaveValues"}},
      {"GlobalBehavior_Static_Refresh", 25,
       {"GetInt16 RESETING_LOCAL", "AssignInt16 RESETING_LOCAL 24", "SaveValues"}},
  };
  // kLostDeviceAborts always sits between the MethodServices line and the method's own steps.
  for (const auto& c : cases)
    EXPECT_EQ(Log(c.method, WithValues({{"RESETING_LOCAL", c.count}})),
              Concat({{"MethodServices " + std::string(c.method)}, kLostDeviceAborts, c.steps}))
        << c.method << " from " << c.count;
}

// The indices the bodies send are those of the device's parameter index.
TEST(MethodIndices, NameTheParametersTheBodiesMean) {
  const auto dm = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*dm);
  // The bodies' index constants are checked against the array the host builds for
  // variable_array_val.
  const auto index = host.BuildArray("variable_array_val");
  // Scans the elements for the given index. An index that is absent yields "(none)", so the
  // mismatch shows in the failure message instead of an empty name.
  const auto parameter_at = [&](std::int32_t at) {
    for (const auto& element : *index->Elements())
      if (element->Index() == at) return element->Item()->Name();
    return std::string("(none)");
  };
  using namespace ddc::methods;
  struct Case {
    std::int16_t index;
    const char* parameter;
  };
  // Each constant from methods/body_terms.h must land on the parameter named beside it.
  for (const auto& c : {Case{kOperationCodeIndex, "parOperationCode"}, Case{kActualErrorIndex, "parActualError"},
                        Case{kCustomerUnitIndex, "parCustomerUnit"}, Case{kResetIndex, "parReset"},
                        Case{kLinearisationIndex, "parLinearisation"},
                        Case{kLevelUllageModeIndex, "parLevelUllageMode"}})
    EXPECT_EQ(parameter_at(c.index), c.parameter) << c.index;
}

}  // namespace

}  // namespace methods_test
