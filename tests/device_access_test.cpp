// Reading and writing variables through the simulated transmitter as a host does it: the
// command that carries each variable, the refresh reads after a write, warnings, and the errors
// a user gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"

namespace device_access_test {

namespace {

using ddc::host::DDValue;
using ddc::host::HostError;
using ddc::refhost::DeviceError;
using ddc::sim::Fault;
using ddc::test::AttachedDevice;
using ddc::test::Request;
using Line = std::vector<Request>;

constexpr std::uint8_t kReadIndex = 174;
constexpr std::uint8_t kWriteIndex = 175;
constexpr std::uint8_t kTankShapeIndex = 36;
constexpr const char* kTankShape = "parTankShape";

class DeviceAccessTest : public ddc::test::WithDevice {};

void ExpectDeviceError(const std::function<void()>& call, DeviceError::Kind kind, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const DeviceError& error) {
    EXPECT_EQ(error.GetKind(), kind);
    EXPECT_EQ(error.what(), message);
  }
}

TEST_F(DeviceAccessTest, AVariableIsReadByTheCommandWhoseReplyCarriesIt) {
  const struct {
    const char* variable;
    Request request;
    const char* on_device;  // the device's own parameter
  } cases[] = {
      {kTankShape, {kReadIndex, {0x00, kTankShapeIndex}}, kTankShape},  // by its index among the parameters
      {"LEInputLevelManual_1_3", {kReadIndex, {0x00, 215}}, "LEInputLevelManual_1_3"},  // by its table position
      {"parOperationCode_DIAGNOSTIC", {kReadIndex, {0x00, 0x00}}, "parOperationCode"},  // by a constant index
      {"tag", {13, {}}, "tag"},                                                          // a universal read
      {"percent_range", {2, {}}, "percent_range"},  // the primary variable's
      {"parMeasuredValue", {kReadIndex, {0x00, 59}}, "parMeasuredValue"},  // by its index before command 1
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    on.device.SetValue("LEInputLevelManual_1_3", 0.75);  // a float, as the wire carries it
    on.access.Read(c.variable);
    EXPECT_EQ(on.Requests(), Line{c.request}) << c.variable;
    EXPECT_EQ(on.host.Value(c.variable), on.device.Value(c.on_device)) << c.variable;
    EXPECT_TRUE(on.host.Value("variable_array_index").IsEmpty()) << "the host's own index stays";
    EXPECT_TRUE(on.host.Value("Lin2index").IsEmpty());
  }
}

TEST_F(DeviceAccessTest, AVariableIsWrittenByTheCommandWhoseRequestCarriesIt) {
  const struct {
    const char* variable;
    DDValue value;
    std::uint8_t command;
  } cases[] = {
      {kTankShape, 2, kWriteIndex},
      {"message", "LEVEL OK", 17},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    on.Unlock();
    on.access.Write(c.variable, c.value);
    ASSERT_FALSE(on.Requests().empty()) << c.variable;
    EXPECT_EQ(on.Requests()[0].command, c.command) << c.variable;
    EXPECT_EQ(on.device.Value(c.variable), c.value) << c.variable;
    EXPECT_EQ(on.host.Value(c.variable), c.value) << c.variable;
  }
}

// The device adjusts the value and says so: the host keeps the device's value and shows why.
TEST_F(DeviceAccessTest, AWarningIsShownAndTheDevicesEchoKept) {
  Unlock();
  line.rewrite = [](const ddc::hart::Frame& request, ddc::hart::Frame& reply) {
    if (request.command != kWriteIndex) return;
    reply.data[0] = 8;
    reply.data.back() = 3;
  };
  access.Write(kTankShape, 2);
  EXPECT_EQ(host.Value(kTankShape), DDValue(3));
  EXPECT_EQ(display->shown, (std::vector<std::string>{"parTankShape: command write_index_parameter (175) answered "
                                                      "response code 8, Set to nearest possible value"}));
}

// parLevelUllageMode triggers one refresh relation; its seven variables are read in its order.
TEST_F(DeviceAccessTest, AWriteReadsAgainWhatItsRefreshRelationsName) {
  Unlock();
  device.SetValue("parMaxVolume", 250.0);
  access.Write("parLevelUllageMode", 2);
  EXPECT_EQ(Requests(), (Line{{kWriteIndex, {0x00, 126, 2}},
                                  {kReadIndex, {0x00, 55}},
                                  {kReadIndex, {0x00, 26}},
                                  {kReadIndex, {0x00, 58}},
                                  {kReadIndex, {0x00, 60}},
                                  {kReadIndex, {0x00, 56}},
                                  {kReadIndex, {0x00, 121}},
                                  {kReadIndex, {0x00, 61}}}));
  EXPECT_EQ(host.Value("parMaxVolume"), DDValue(250.0));
  EXPECT_EQ(host.Value("parLocalCustomerUnit_StdLin"), device.Value("parCustomerUnit")) << "post-read action";
}

TEST_F(DeviceAccessTest, ARefreshReadThatFailsIsShownAndTheWriteStands) {
  Unlock();
  device.FailAt(2, Fault::NoAnswer());
  access.Write("parLevelUllageMode", 2);
  EXPECT_EQ(Requests().size(), 8u);
  EXPECT_EQ(device.Value("parLevelUllageMode"), DDValue(2));
  EXPECT_EQ(display->shown, (std::vector<std::string>{
                                "parLinearisation: the device does not answer command read_index_parameter (174)"}));
}

// Command 18 carries tag, descriptor and date together: a host that holds only the date reads the
// other two first and gives the device its own back, never blanks.
TEST_F(DeviceAccessTest, AWriteReadsFirstWhatElseItsCommandCarriesAndTheHostDoesNotHold) {
  const DDValue tag = device.Value("tag"), descriptor = device.Value("descriptor");
  ASSERT_FALSE(tag.IsEmpty());
  access.Write("date", "2024-01-01");
  ASSERT_EQ(Requests().size(), 2u);
  EXPECT_EQ(Requests()[0], (Request{13, {}}));
  EXPECT_EQ(Requests()[1].command, 18);
  EXPECT_EQ(device.Value("date"), DDValue("2024-01-01"));
  EXPECT_EQ(device.Value("tag"), tag);
  EXPECT_EQ(device.Value("descriptor"), descriptor);
  EXPECT_EQ(host.Value("tag"), tag);

  AttachedDevice held;  // a host that holds them sends its own and reads nothing
  held.host.SetValue("tag", "LT-7");
  held.host.SetValue("descriptor", "SILO");
  held.access.Write("date", "2024-01-01");
  ASSERT_EQ(held.Requests().size(), 1u);
  EXPECT_EQ(held.device.Value("tag"), DDValue("LT-7"));
}

// When what the write needs cannot be read, nothing is written.
TEST_F(DeviceAccessTest, AWriteWhoseOtherItemsCannotBeReadIsNotSent) {
  device.FailAt(1, Fault::NoAnswer());
  const auto date = device.Value("date");
  ExpectDeviceError([&] { access.Write("date", "2024-01-01"); }, DeviceError::Kind::kCommunication,
                    "date: its write carries tag, which the host does not hold and could not read: tag: the device "
                    "does not answer command read_tag_descriptor_date (13)");
  EXPECT_EQ(Requests(), (Line{{13, {}}}));
  EXPECT_EQ(device.Value("date"), date);
}

// The backstop under every caller: a request item without a value in the host stops the exchange
// before anything is sent.
TEST_F(DeviceAccessTest, AnExchangeNeverSendsAValueTheHostDoesNotHold) {
  host.SetValue("tag", "LT-7");
  const auto exchanged = host.Device().Exchange(18, std::nullopt, {{"date", DDValue("2024-01-01")}});
  EXPECT_EQ(exchanged.result, ddc::refhost::Exchanged::Result::kFailed);
  EXPECT_FALSE(exchanged.sent);
  EXPECT_EQ(exchanged.Problem(),
            "command write_tag_descriptor_date (18): its request cannot be built: the host holds no value of "
            "descriptor: read it or enter it first");
  EXPECT_EQ(exchanged.Error("").GetKind(), DeviceError::Kind::kNotSent);
  EXPECT_TRUE(Requests().empty());
}

TEST_F(DeviceAccessTest, ErrorsNameTheVariableAndChangeNothing) {
  using Kind = DeviceError::Kind;
  const struct {
    const char* what;
    std::optional<Fault> fault;
    std::function<void(ddc::refhost::DeviceAccess&)> call;
    const char* message;
    std::optional<Kind> kind;  // none: the host's own error, nothing was exchanged
  } cases[] = {
      {"nothing reads it", std::nullopt, [](auto& a) { a.Read("StatusCallback_StdLin"); },
       "StatusCallback_StdLin: no command reads it", std::nullopt},
      {"nothing writes it", std::nullopt, [](auto& a) { a.Write("device_id", 5); }, "device_id: no command writes it",
       std::nullopt},
      {"locked", std::nullopt, [](auto& a) { a.Write(kTankShape, 2); },
       "parTankShape: command write_index_parameter (175) answered response code 7, In write protect mode",
       Kind::kRefused},
      {"no answer", Fault::NoAnswer(), [](auto& a) { a.Write(kTankShape, 2); },
       "parTankShape: the device does not answer command write_index_parameter (175)", Kind::kCommunication},
      {"communication error", Fault::CommError(0x08), [](auto& a) { a.Read(kTankShape); },
       "parTankShape: the device found communication errors 0x08 in command read_index_parameter (174)",
       Kind::kCommunication},
      {"unknown", std::nullopt, [](auto& a) { a.Read("nothing"); }, "unknown variable nothing", std::nullopt},
  };
  for (const auto& c : cases) {
    AttachedDevice on;
    if (c.fault) on.device.FailAt(1, *c.fault);
    const auto shape = on.device.Value(kTankShape);
    try {
      c.call(on.access);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const HostError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.what;
      const auto* device_error = dynamic_cast<const DeviceError*>(&error);
      EXPECT_EQ(device_error ? std::optional(device_error->GetKind()) : std::nullopt, c.kind) << c.what;
    }
    EXPECT_TRUE(on.host.Value(kTankShape).IsEmpty()) << c.what;
    EXPECT_EQ(on.device.Value(kTankShape), shape) << c.what;
    EXPECT_LE(on.Requests().size(), 1u) << c.what << ": no refresh after a failed write";
  }
}

// A link that fails outside a method run is a communication failure, its cause kept for the user.
TEST_F(DeviceAccessTest, ALostLinkIsACommunicationFailure) {
  line.rewrite = [](const ddc::hart::Frame&, ddc::hart::Frame&) {
    throw ddc::transport::TransportError("cannot connect to 127.0.0.1:5094: Connection refused");
  };
  ExpectDeviceError([&] { access.Read(kTankShape); }, DeviceError::Kind::kCommunication,
                    "parTankShape: no answer to command read_index_parameter (174): cannot connect to 127.0.0.1:5094: "
                    "Connection refused");
  EXPECT_TRUE(host.Value(kTankShape).IsEmpty());
}

}  // namespace

}  // namespace device_access_test
