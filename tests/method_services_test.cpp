// The method services of the reference host, called directly against the simulated
// transmitter: which exchange failures abort a run, the run's values over the host's, the
// status bytes, the texts shown, and what the host refuses.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "device_fixture.h"
#include "host/hart/values.h"

namespace method_services_test {

namespace {

using ddc::host::DDByteArray;
using ddc::host::DDMethod;
using ddc::host::DDMethodServices;
using ddc::host::DDValue;
using ddc::host::HostError;
using ddc::sim::Fault;
using ddc::test::AttachedDevice;
using ddc::test::Request;

// 174 and 175 are the commands the shown texts name read_index_parameter and
// write_index_parameter. The second argument of SendCommandTrans picks their transaction. 36 is
// the index at which parTankShape sits.
constexpr std::int16_t kReadIndex = 174;
constexpr std::int16_t kWriteIndex = 175;
constexpr std::int16_t kParameterAtIndex = 1;
constexpr std::int16_t kResetFlag = 38;
constexpr std::int16_t kAdditionalStatus = 48;
constexpr std::int16_t kTankShapeIndex = 36;
// This variable holds the index that the index commands' requests carry. A run assigns it, so the
// host's own copy stays empty until the run saves.
constexpr const char* kIndex = "variable_array_index";
constexpr const char* kTankShape = "parTankShape";
// This is the run's name. Every text shown when the run aborts starts with it, followed by "
// stops: ".
constexpr const char* kRun = "a_run";

// Opens method services for an empty method on this device's host, so each test drives the
// services directly instead of running a method body. The host refuses this when no device is
// attached, as WithoutADeviceNoMethodRuns shows.
std::shared_ptr<DDMethodServices> Services(AttachedDevice& on) {
  return on.host.MethodServices(std::make_shared<DDMethod>(), kRun);
}

// Reads parTankShape by its index.
void ReadTankShape(DDMethodServices& s) {
  // The value is assigned in the run only. The request built next carries it, while the host's
  // copy of the index is left alone.
  s.AssignInt16(kIndex, kTankShapeIndex);
  // Sends transaction kParameterAtIndex of command 174. Its reply is stored into parTankShape
  // because that parameter sits at index 36.
  s.SendCommandTrans(kReadIndex, kParameterAtIndex);
}

// The host reads what a run fetches; the variables fetched, in order.
std::shared_ptr<std::vector<std::string>> Fetching(AttachedDevice& on) {
  // The list is shared so it outlives this call: both the callback installed below and the caller
  // hold it.
  auto fetched = std::make_shared<std::vector<std::string>>();
  // `on` is captured by reference, so the callback must not be run after that device is gone. Each
  // fetch is recorded before the access layer reads the variable from the device.
  on.host.FetchWith([&on, fetched](const std::string& variable) {
    fetched->push_back(variable);
    on.access.Read(variable);
  });
  return fetched;
}

// Ors `bits` into byte 1 of every reply's data, the byte the host reads as device status. With
// bits 0 the reply is unchanged. Any rewrite installed earlier is replaced.
void AddDeviceStatus(AttachedDevice& on, std::uint8_t bits) {
  on.line.rewrite = [bits](const ddc::hart::Frame&, ddc::hart::Frame& reply) { reply.data[1] |= bits; };
}

// The fixture attaches one device for the whole test. Tests that need a fresh device per case
// build their own AttachedDevice.
class MethodServicesTest : public ddc::test::WithDevice {};

// Each case runs on a fresh device with at most one fault, on the first exchange. It sets a
// handling, sends one command, and checks that the abort flag and the text shown agree.
TEST_F(MethodServicesTest, TheHandlingDecidesWhichExchangesAbortTheRun) {
  using Handling = std::function<void(DDMethodServices&)>;
  // An empty handling keeps the defaults. Communication errors, no answer and response codes abort
  // the run; device status alone does not.
  const Handling defaults = [](DDMethodServices&) {};
  const std::string read = "command read_index_parameter (174)";
  const std::string status = "command read_additional_transmitter_status (48)";
  // The handlings take a mask and an action. A failure aborts only when its bits fall in the mask
  // and the action is 1: 0x08 outside the mask 0x10 goes on. The command 48 cases show it follows
  // the transmitter handlings, not the plain ones.
  const struct {
    const char* what;
    Handling handling;
    std::optional<Fault> fault;
    std::uint8_t device_status;
    std::int16_t command;
    std::string shown;  // why the run stopped; empty when it goes on
  } cases[] = {
      {"success", defaults, std::nullopt, 0, kReadIndex, ""},
      {"communication error by default", defaults, Fault::CommError(0x08), 0, kReadIndex,
       "the device found communication errors 0x08 in " + read},
      {"communication error, go on", [](auto& s) { s.SetCommErrorHandling(127, 0); }, Fault::CommError(0x08), 0,
       kReadIndex, ""},
      {"communication error outside the mask", [](auto& s) { s.SetCommErrorHandling(0x10, 1); },
       Fault::CommError(0x08), 0, kReadIndex, ""},
      {"no answer by default", defaults, Fault::NoAnswer(), 0, kReadIndex, "the device does not answer " + read},
      {"no answer, go on", [](auto& s) { s.SetNoDeviceHandling(0); }, Fault::NoAnswer(), 0, kReadIndex, ""},
      {"response code by default", defaults, Fault::Response(2), 0, kReadIndex,
       read + " answered response code 2, Invalid selection"},
      {"response code, go on", [](auto& s) { s.SetResponseCodeHandling(0); }, Fault::Response(2), 0, kReadIndex, ""},
      {"device status by default", defaults, std::nullopt, 0x40, kReadIndex, ""},
      {"device status in the mask", [](auto& s) { s.SetDeviceStatusHandling(0x40, 1); }, std::nullopt, 0x40,
       kReadIndex, read + " reported device status 0x40"},
      {"device status outside the mask", [](auto& s) { s.SetDeviceStatusHandling(0x80, 1); }, std::nullopt, 0x40,
       kReadIndex, ""},
      {"command 48 refused, plain codes go on", [](auto& s) { s.SetResponseCodeHandling(0); }, Fault::Response(6), 0,
       kAdditionalStatus, status + " answered response code 6, Field device specific error"},
      {"command 48 refused, transmitter codes go on", [](auto& s) { s.SetXmtrResponseCodeHandling(0); },
       Fault::Response(6), 0, kAdditionalStatus, ""},
      {"command 48 status in the transmitter mask", [](auto& s) { s.SetXmtrDeviceStatusHandling(0x40, 1); },
       std::nullopt, 0x40, kAdditionalStatus, status + " reported device status 0x40"},
      {"command 48 status, only the plain mask", [](auto& s) { s.SetDeviceStatusHandling(0x40, 1); }, std::nullopt,
       0x40, kAdditionalStatus, ""},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    // FailAt(1, ...) faults the first exchange, which is the only one each case makes.
    if (c.fault) on.device.FailAt(1, *c.fault);
    // This is applied in every case. With device_status 0 it adds nothing.
    AddDeviceStatus(on, c.device_status);
    const auto s = Services(on);
    // The handling is set before the send so that it governs this exchange.
    c.handling(*s);
    if (c.command == kReadIndex)
      ReadTankShape(*s);
    else
      s->SendCommand(c.command);
    // An abort is expected exactly when a text is. The case name tags each failure.
    EXPECT_EQ(s->IsAborted(), !c.shown.empty()) << c.what;
    // A stopped run shows one text prefixed "a_run stops: ". A run that goes on shows nothing at
    // all.
    const auto expected = c.shown.empty() ? std::vector<std::string>{} : std::vector{"a_run stops: " + c.shown};
    EXPECT_EQ(on.display->shown, expected) << c.what;
  }
}

// Nothing was exchanged: whatever the handling says, the run cannot go on as if it had been.
TEST_F(MethodServicesTest, ARequestThatCannotBeBuiltOrAReplyThatCannotBeReadAlwaysAborts) {
  // Every failure handling is set to go on, so any abort below comes from the request or reply
  // itself.
  const auto go_on = [](DDMethodServices& s) {
    s.SetCommErrorHandling(127, 0);
    s.SetNoDeviceHandling(0);
    s.SetResponseCodeHandling(0);
  };
  {
    AttachedDevice on;
    const auto s = Services(on);
    go_on(*s);
    s->AssignInt16(kIndex, 1);  // no parameter sits there
    // Building the request fails, so nothing reaches the line, as the empty Requests() confirms.
    s->SendCommandTrans(kWriteIndex, kParameterAtIndex);
    EXPECT_TRUE(s->IsAborted());
    EXPECT_TRUE(on.Requests().empty());
    EXPECT_EQ(on.display->shown, (std::vector<std::string>{"a_run stops: command write_index_parameter (175): its "
                                                           "request cannot be built: item 2 refers to nothing"}));
  }
  {
    AttachedDevice on;
    // Every reply is cut to its first two data bytes, so the read's reply carries none of its
    // items.
    on.line.rewrite = [](const ddc::hart::Frame&, ddc::hart::Frame& reply) { reply.data.resize(2); };
    const auto s = Services(on);
    go_on(*s);
    ReadTankShape(*s);
    EXPECT_TRUE(s->IsAborted());
    // Nothing from the short reply is stored in the host.
    EXPECT_TRUE(on.host.Value(kTankShape).IsEmpty());
    ASSERT_EQ(on.display->shown.size(), 1u);
    // rfind from position 0 checks that the text starts with this prefix. The part naming the
    // mismatch is not pinned.
    EXPECT_EQ(on.display->shown[0].rfind("a_run stops: command read_index_parameter (174): its reply does not fit "
                                         "its items: ",
                                         0),
              0u)
        << on.display->shown[0];
  }
}

// The bodies assign an index and send without saving: the request carries the run's index, the
// host keeps its own until the run saves, and the reply is the device's at once.
TEST_F(MethodServicesTest, ARunSendsItsOwnValuesAndSavesThemWhenItSays) {
  device.SetValue(kTankShape, 3);
  const auto s = Services(*this);
  ReadTankShape(*s);
  // The request's data are the two-byte index 0x00, 36, taken from the run's assignment and not
  // from the host.
  EXPECT_EQ(Requests(), (std::vector<Request>{{kReadIndex, {0x00, kTankShapeIndex}}}));
  EXPECT_TRUE(host.Value(kIndex).IsEmpty());
  EXPECT_EQ(s->GetInt16(kIndex), kTankShapeIndex);
  EXPECT_EQ(host.Value(kTankShape), DDValue(3));
  // display->saved records only what SaveValues writes, so it is still empty here.
  EXPECT_TRUE(display->saved.empty());

  // SaveValues returns how many run values it wrote. Here that is only the index, because the
  // reply went straight to the host.
  EXPECT_EQ(s->SaveValues(), 1);
  EXPECT_EQ(host.Value(kIndex), DDValue(kTankShapeIndex));
  EXPECT_EQ(display->saved, (std::vector<std::pair<std::string, DDValue>>{{kIndex, kTankShapeIndex}}));
  // A second save finds nothing left, so each run value is written once.
  EXPECT_EQ(s->SaveValues(), 0);
}

TEST_F(MethodServicesTest, TheDevicesReplyReplacesWhatTheRunAssigned) {
  device.SetValue(kTankShape, 3);
  const auto s = Services(*this);
  s->AssignInt16(kTankShape, 5);
  ReadTankShape(*s);
  // The run had assigned 5, but the device's 3 from the reply wins, in the run and, after saving,
  // in the host.
  EXPECT_EQ(s->GetInt16(kTankShape), 3);
  s->SaveValues();
  EXPECT_EQ(host.Value(kTankShape), DDValue(3));
}

// A run has the host read what it does not hold as the run needs it: a value the body gets or
// copies, and one its command's request carries beside the run's own; each once.
TEST_F(MethodServicesTest, ARunFetchesWhatTheHostDoesNotHoldAsItNeedsIt) {
  // The recorder is installed before the services open, so every fetch the run makes is seen.
  const auto fetched = Fetching(*this);
  device.SetValue(kTankShape, 3);
  const auto s = Services(*this);
  // The first GetInt16 fetches parTankShape from the device. The second is served from what was
  // fetched, so the name appears once in the list.
  EXPECT_EQ(s->GetInt16(kTankShape), 3);
  EXPECT_EQ(s->GetInt16(kTankShape), 3);
  // An assigned value is the run's own, so reading it back fetches nothing.
  s->AssignInt16(kIndex, kTankShapeIndex);
  EXPECT_EQ(s->GetInt16(kIndex), kTankShapeIndex);
  // Only the source, parCustomerUnit, is fetched. The destination is written, not read.
  s->CopyValue("parLocalCustomerUnit_StdLin", "parCustomerUnit");
  EXPECT_EQ(*fetched, (std::vector<std::string>{kTankShape, "parCustomerUnit"}));

  AttachedDevice on;  // the write of a parameter at the run's index, its value not held
  on.device.SetValue(kTankShape, 3);
  on.Unlock();
  const auto fetched_for_write = Fetching(on);
  const auto writing = Services(on);
  writing->AssignInt16(kIndex, kTankShapeIndex);
  // The write's request needs parTankShape's value, so the host reads it first. Requests() holds
  // that read, then the write.
  writing->SendCommandTrans(kWriteIndex, kParameterAtIndex);
  EXPECT_EQ(*fetched_for_write, std::vector<std::string>{kTankShape});
  ASSERT_EQ(on.Requests().size(), 2u);
  // The data are the index 0x00, 36, then the fetched value 3.
  EXPECT_EQ(on.Requests()[1], (Request{kWriteIndex, {0x00, kTankShapeIndex, 3}}));
  EXPECT_FALSE(writing->IsAborted());
}

// A value the request carries that cannot be read leaves nothing to send: the run stops, as for a
// request that cannot be built.
TEST_F(MethodServicesTest, AValueTheRequestNeedsThatCannotBeReadStopsTheRunBeforeItSends) {
  Unlock();
  Fetching(*this);
  // Only replies to reads are cut short, so the fetch fails while the write itself is never tried.
  line.rewrite = [](const ddc::hart::Frame& request, ddc::hart::Frame& reply) {
    if (request.command == kReadIndex) reply.data.resize(2);
  };
  const auto s = Services(*this);
  // These go-on handlings do not keep the run going: the failed fetch leaves no value to put in
  // the request.
  s->SetResponseCodeHandling(0);
  s->SetCommErrorHandling(127, 0);
  s->AssignInt16(kIndex, kTankShapeIndex);
  s->SendCommandTrans(kWriteIndex, kParameterAtIndex);
  // Only the fetch's read reached the line.
  ASSERT_EQ(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].command, kReadIndex) << "the write was not sent";
  EXPECT_TRUE(s->IsAborted());
  ASSERT_EQ(display->shown.size(), 1u);
  EXPECT_EQ(display->shown[0].rfind("a_run stops: command write_index_parameter (175): its request carries a value "
                                    "the host could not read: parTankShape: ",
                                    0),
            0u)
      << display->shown[0];
}

// An abort method or an action started during a run has values of its own over the host's.
TEST_F(MethodServicesTest, ARunStartedDuringAnotherDoesNotSeeItsUnsavedValues) {
  const auto outer = Services(*this);
  outer->AssignInt16("RESETING_LOCAL", 5);
  host.RunMethod("GlobalBehavior_Static_Refresh");  // finds no count and starts one
  EXPECT_EQ(host.Value("RESETING_LOCAL"), DDValue(25));
  // Both sides are checked. The inner run saved 25 to the host, while the outer run still reads
  // its own unsaved 5 over it.
  EXPECT_EQ(outer->GetInt16("RESETING_LOCAL"), 5);
}

// Each case uses a fresh device. All three bytes are filled even when nothing answers, and the
// return value comes from the outcome: 0 on success, the response code, -1 with all zeros for no
// answer.
TEST_F(MethodServicesTest, SendWithStatusFillsTheThreeStatusBytes) {
  const struct {
    const char* what;
    std::optional<Fault> fault;
    std::uint8_t bytes[3];  // response code, communication errors, device status
    std::int32_t result;
  } cases[] = {
      {"success", std::nullopt, {0, 0, 0x40}, 0},
      {"response code", Fault::Response(7), {7, 0, 0x40}, 7},
      {"communication error", Fault::CommError(0x18), {0, 0x18, 0}, 0x98},
      {"no answer", Fault::NoAnswer(), {0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    on.Unlock();  // an accepted write marks the configuration changed
    if (c.fault) on.device.FailAt(1, *c.fault);
    const auto s = Services(on);
    // Communication errors and no answer are set to go on, so their outcome comes back through the
    // result.
    s->SetCommErrorHandling(127, 0);
    s->SetNoDeviceHandling(0);
    DDByteArray status;
    EXPECT_EQ(s->SendWithStatus(kAdditionalStatus, status), c.result) << c.what;
    // There are three bytes in every case, with zeros where nothing was received.
    ASSERT_EQ(status.Size(), 3) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(status.GetAt(i), c.bytes[i]) << c.what << ", byte " << i;
  }
}

// The code is looked up in the command's own response texts. Code 16 is one of command 38's, shown
// as its whole string; 99 is not, so a generic text appears. Showing a text does not abort the
// run, and an unknown command throws.
TEST_F(MethodServicesTest, ResponseStatusShowsTheCommandsOwnText) {
  const auto s = Services(*this);
  s->DisplayResponseStatus(kResetFlag, 16);
  s->DisplayResponseStatus(kResetFlag, 99);
  EXPECT_EQ(display->shown, (std::vector<std::string>{
                                "Access restricted|fr|Accès limité|de|Zugriff eingeschr|kt|siyouseigennsareteimasu",
                                "response code 99"}));
  EXPECT_FALSE(s->IsAborted());
  EXPECT_THROW(s->DisplayResponseStatus(99, 0), HostError);
}

// Only whole numbers within the width convert. An empty value reads 0, 2.0 reads 2, and "-12"
// reads -12. A fraction or non-numeric text throws, and 40000 fits 32 bits but not 16.
TEST_F(MethodServicesTest, ValuesAreReadAsWholeNumbersOfTheirWidth) {
  const struct {
    DDValue value;
    std::optional<std::int16_t> as16;
    std::optional<std::int32_t> as32;
  } cases[] = {
      {{}, 0, 0},           {2.0, 2, 2}, {2.5, std::nullopt, std::nullopt}, {40000, std::nullopt, 40000},
      {"-12", -12, -12}, {"abc", std::nullopt, std::nullopt},
  };
  const auto s = Services(*this);
  for (const auto& c : cases) {
    // This writes the host's value. The run reads it because the run has assigned nothing of its
    // own.
    host.SetValue(kTankShape, c.value);
    if (c.as16)
      EXPECT_EQ(s->GetInt16(kTankShape), *c.as16);
    else
      EXPECT_THROW(s->GetInt16(kTankShape), HostError);
    if (c.as32)
      EXPECT_EQ(s->GetInt32(kTankShape), *c.as32);
    else
      EXPECT_THROW(s->GetInt32(kTankShape), HostError);
  }
}

// Each refused call throws HostError and leaves no trace: nothing is saved and nothing is sent.
TEST_F(MethodServicesTest, UnknownNamesAndActionsAreRefused) {
  const auto s = Services(*this);
  EXPECT_THROW(s->GetInt16("nothing"), HostError);
  EXPECT_THROW(s->AssignInt32("nothing", 1), HostError);
  EXPECT_THROW(s->CopyValue(kTankShape, "nothing"), HostError);
  // parTankShape is a variable, not a method, so it cannot be added as an abort method.
  EXPECT_THROW(s->AddAbortMethod(kTankShape), HostError);
  EXPECT_THROW(s->SetNoDeviceHandling(2), HostError);
  EXPECT_THROW(s->SendCommand(99), HostError);
  // Command 174 has no transaction 9.
  EXPECT_THROW(s->SendCommandTrans(kReadIndex, 9), HostError);
  EXPECT_THROW(host.RunMethod(kTankShape), HostError);
  EXPECT_EQ(s->SaveValues(), 0);
  EXPECT_TRUE(Requests().empty());

  // A known method is accepted with true, and the list then holds it under its name.
  EXPECT_TRUE(s->AddAbortMethod("abort_ReadTableFromDevice_StdLin"));
  ASSERT_EQ(s->AbortMethods().Count(), 1u);
  EXPECT_EQ(s->AbortMethods().Item(0)->Name(), "abort_ReadTableFromDevice_StdLin");
}

// Answers nothing, as a line without a device.
class Silence final : public ddc::transport::FrameHandler {
 public:
  // Returning no frame stands for no reply on the line.
  std::optional<ddc::hart::Bytes> Handle(ddc::hart::ByteView) override { return std::nullopt; }
};

TEST_F(MethodServicesTest, WithoutADeviceNoMethodRuns) {
  // A second host on the same description, which is never attached.
  ddc::refhost::ReferenceHost alone{*dm};
  Silence silence;
  ddc::transport::InMemoryTransport nobody{silence};
  try {
    // Attaching polls address 0 with command 0 and throws when nothing answers.
    alone.AttachDevice(nobody);
    ADD_FAILURE() << "attached to nothing";
  } catch (const HostError& error) {
    EXPECT_STREQ(error.what(), "no device answers at polling address 0: the device does not answer command "
                               "read_unique_identifier (0)");
  }
  EXPECT_THROW(alone.Device(), HostError);
  EXPECT_THROW(alone.MethodServices(std::make_shared<DDMethod>(), kRun), HostError);
  EXPECT_THROW(alone.RunMethod("set__DDC__DTM_is_online"), HostError);
  // The online method was refused, so its variable stays empty.
  EXPECT_TRUE(alone.Value("__DDC__DTM_is_online").IsEmpty());

  // A failed attach leaves the device attached before.
  const auto address = host.Device().Address();
  // The fixture's host keeps its earlier device after the failed attach, and methods still run on
  // it.
  EXPECT_THROW(host.AttachDevice(nobody), HostError);
  EXPECT_TRUE(host.Device().Address().SameDevice(address));
  host.RunMethod("set__DDC__DTM_is_online");
  EXPECT_EQ(host.Value("__DDC__DTM_is_online"), DDValue(1));
}

// Command 0's reply gives the host the device's long address and identity values.
TEST_F(MethodServicesTest, TheHostLearnsTheDevicesLongAddressByCommandZero) {
  EXPECT_TRUE(host.Device().Address().SameDevice(device.LongAddress()));
  EXPECT_EQ(host.Value("device_id"), device.Value("device_id"));
  EXPECT_EQ(host.Value("manufacturer_id"), DDValue(181));
}

}  // namespace

}  // namespace method_services_test
