// The simulated transmitter, driven by the description, through its frames: addressing, the
// commands and indexed parameters, the device's write rules, status bits, faults and its saved
// state.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <optional>

#include <nlohmann/json.hpp>

#include "ddc/component.h"
#include "ddc/device_layout.h"
#include "ddc/item_names.h"
#include "host/hart/frame.h"
#include "host/sim/transmitter.h"
#include "host/transport/master.h"

namespace simulated_transmitter_test {

namespace {

using namespace ddc::hart;
using ddc::host::DDValue;
using ddc::sim::Fault;
using ddc::sim::SimulatedTransmitter;
using ddc::sim::StateError;

// Command numbers of the index read and the index write; the index sits in the first two data
// bytes of the request.
constexpr std::uint8_t kReadIndex = 174;
constexpr std::uint8_t kWriteIndex = 175;
// Parameter indices as the index commands carry them.
constexpr std::uint16_t kOperationCodeIndex = 0;
constexpr std::uint16_t kDistanceUnitIndex = 25;
constexpr std::uint16_t kTankShapeIndex = 36;
constexpr std::uint16_t kEmptyCalibrationIndex = 45;
constexpr std::uint16_t kOperationModeIndex = 46;
constexpr std::uint16_t kCurrentOutputIndex = 54;
constexpr std::uint16_t kLinearisationIndex = 55;
constexpr std::uint16_t kLevelUllageModeIndex = 126;
// The index of table point 0; point n sits at 212 + n, so the last of the 32 points is 243.
constexpr std::uint16_t kFirstPoint = 212;

// Adds up the sizes first so that the output is allocated once, then copies the parts one after
// another in order.
Bytes Join(std::initializer_list<Bytes> parts) {
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size();
  Bytes out(size);
  auto at = out.begin();
  for (const auto& part : parts) at = std::copy(part.begin(), part.end(), at);
  return out;
}

// The two-byte index goes out high byte first, followed by the value. For example, Index(212, {3})
// gives {0, 212, 3}.
Bytes Index(std::uint16_t index, const Bytes& value = {}) {
  return Join({{static_cast<std::uint8_t>(index >> 8), static_cast<std::uint8_t>(index)}, value});
}

// The IEEE single-precision bits go out most significant byte first. For example, Float(12.0f)
// gives 41 40 00 00.
Bytes Float(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
          static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

class SimulatedTransmitterTest : public ::testing::Test {
 protected:
  std::optional<Frame> Send(std::uint8_t command, const Bytes& data = {}) {
    // Every helper exchange goes to the device's long address, so addressing is tested only
    // through master.Exchange directly.
    return master.Exchange(sim.LongAddress(), command, data);
  }
  // The response code of an exchange that must be answered.
  std::uint8_t Code(std::uint8_t command, const Bytes& data = {}) {
    const auto reply = Send(command, data);
    EXPECT_TRUE(reply) << "command " << int{command} << " not answered";
    // 0xFF stands for an unanswered exchange, so that the caller's comparison fails as well.
    return reply ? StatusOf(*reply).response_code : 0xFF;
  }
  // The data after the two status bytes of an answered, successful exchange.
  Bytes Data(std::uint8_t command, const Bytes& data = {}) {
    const auto reply = Send(command, data);
    if (!reply) {
      ADD_FAILURE() << "command " << int{command} << " not answered";
      return {};
    }
    EXPECT_EQ(StatusOf(*reply).response_code, kResponseSuccess);
    // Returns the data even when the response code is wrong, because the check above does not stop
    // the test; everything from byte kReplyStatusBytes on is returned.
    return Bytes(reply->data.begin() + kReplyStatusBytes, reply->data.end());
  }
  // Writes 100 to the operation code through command 175; the tests rely on this to make locked
  // parameters writable.
  void Unlock() { ASSERT_EQ(Code(kWriteIndex, Index(kOperationCodeIndex, {0, 100})), kResponseSuccess); }

  // Declared in dependency order (the model, the transmitter reading it, the link to the
  // transmitter, the master on the link), because each member is built from the one before it.
  // Every test gets fresh ones.
  std::unique_ptr<ddc::IDDDataModel> description = ddc::CreateDataModel();
  SimulatedTransmitter sim{*description};
  ddc::transport::InMemoryTransport link{sim};
  ddc::transport::Master master{link};
};

TEST_F(SimulatedTransmitterTest, IdentifiesItselfFromTheDescriptionsIdentity) {
  // Command 0 on short address 0 needs no long address, so it checks the identity before anything
  // else is known.
  const auto reply = master.Exchange(Address::Short(0), 0);
  ASSERT_TRUE(reply);
  // 254, manufacturer, type, preambles, revisions 5/1/2, hardware 1 and signalling 0 in one byte,
  // flags, device id
  EXPECT_EQ(reply->data, (Bytes{0, 0, 254, 181, 16, 5, 5, 1, 2, 0x08, 0, 0x00, 0xA5, 0x1C}));
  // The long address is built from manufacturer 181, device type 16 and the device id taken from
  // the last three identity bytes.
  EXPECT_TRUE(sim.LongAddress().SameDevice(Address::Long(181, 16, 0x00A51C)));
  // Command 0 to the long address returns the same identity after the two status bytes.
  EXPECT_EQ(Data(0), Bytes(reply->data.begin() + 2, reply->data.end()));
}

TEST_F(SimulatedTransmitterTest, AnswersOnlyWhatIsAddressedToIt) {
  // None of these may reach the device. The cases are: a polling address the device does not have;
  // a short-address frame for a command other than 0; a device id off by one; command 0 on the
  // broadcast address; and bytes that form no frame.
  EXPECT_FALSE(master.Exchange(Address::Short(1), 0));
  EXPECT_FALSE(master.Exchange(Address::Short(0), kReadIndex, Index(kDistanceUnitIndex)));
  EXPECT_FALSE(master.Exchange(Address::Long(181, 16, 0x00A51D), 0));
  EXPECT_FALSE(master.Exchange(Address::Long(0, 0, 0), 0));
  EXPECT_FALSE(link.Exchange(Bytes{0xFF, 0xFF, 0x82, 0x00}));
  // Frames not addressed to the device are not counted as exchanges.
  EXPECT_EQ(sim.Exchanges(), 0);

  // After command 6 moves the device to address 3, the old address 0 stops answering.
  ASSERT_EQ(Code(6, {3}), kResponseSuccess);  // write_polling_address
  EXPECT_FALSE(master.Exchange(Address::Short(0), 0));
  EXPECT_TRUE(master.Exchange(Address::Short(3), 0));
}

TEST_F(SimulatedTransmitterTest, FindsItselfByTagOnTheBroadcastAddress) {
  Bytes tag;
  // The tag goes packed into 8 bytes, the field size the master sends for command 11.
  PutValue(tag, "LT-101", {Encoding::kPackedAscii, 8}, "tag");
  const auto reply = master.Exchange(Address::Long(0, 0, 0), 11, tag);
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->address.SameDevice(sim.LongAddress()));

  Bytes other;
  PutValue(other, "LT-102", {Encoding::kPackedAscii, 8}, "tag");
  // A different tag on the broadcast address gets no answer, and the stored tag stays as it was.
  EXPECT_FALSE(master.Exchange(Address::Long(0, 0, 0), 11, other));
  EXPECT_EQ(sim.Value("tag"), DDValue("LT-101"));
}

TEST_F(SimulatedTransmitterTest, ReadsParametersAndTablePointsByIndex) {
  // The values a new device starts with: distance unit 45, empty calibration 10.0, and table
  // points running from 0/0 at the first point to 8/100 at the last.
  EXPECT_EQ(Data(kReadIndex, Index(kDistanceUnitIndex)), Bytes{45});
  EXPECT_EQ(Data(kReadIndex, Index(kEmptyCalibrationIndex)), Float(10.0f));
  EXPECT_EQ(Data(kReadIndex, Index(kFirstPoint)), Join({Float(0.0f), Float(0.0f)}));
  EXPECT_EQ(Data(kReadIndex, Index(kFirstPoint + 31)), Join({Float(8.0f), Float(100.0f)}));
}

TEST_F(SimulatedTransmitterTest, AnswersEveryCommandTheDescriptionDeclares) {
  Bytes message;
  PutValue(message, "FILLED MONDAY", {Encoding::kPackedAscii, 32}, "message");
  struct Case {
    std::uint8_t command;
    Bytes request;
    std::uint8_t code;
    std::size_t reply_bytes;  // after the status bytes
  };
  // Each case gives a command, its request, the expected response code and the reply length after
  // the status bytes; refused requests carry no data.
  const Case cases[] = {
      {1, {}, kResponseSuccess, 5},    {2, {}, kResponseSuccess, 8},   {3, {}, kResponseSuccess, 9},
      {12, {}, kResponseSuccess, 24},  {13, {}, kResponseSuccess, 21}, {14, {}, kResponseSuccess, 16},
      {15, {}, kResponseSuccess, 17},  {16, {}, kResponseSuccess, 3},  {48, {}, kResponseSuccess, 6},
      {142, {0}, kResponseSuccess, 2}, {142, {1}, kResponseInvalidSelection, 0},
      {kReadIndex, {0, 2}, kResponseSuccess, 2},  // the constant index of the error copy
      {17, message, kResponseSuccess, 24},
      {19, {0, 0, 7}, kResponseSuccess, 3},
      {34, Float(3.0f), kResponseWriteProtected, 0},  // the damping follows the unlock code
      {44, {41}, kResponseWriteProtected, 0},
      {59, {7}, kResponseSuccess, 1},
      {108, {2}, kResponseSuccess, 1},  {108, {9}, kResponseInvalidSelection, 0},
      {109, {1}, kResponseSuccess, 1},
  };
  // Each case must be answered, and the command number is printed to tell failures apart.
  for (const auto& c : cases) {
    const auto reply = Send(c.command, c.request);
    ASSERT_TRUE(reply) << int{c.command};
    EXPECT_EQ(StatusOf(*reply).response_code, c.code) << int{c.command};
    EXPECT_EQ(reply->data.size(), kReplyStatusBytes + c.reply_bytes) << int{c.command};
  }
  // Command 1 returns a unit code and a float; command 2 returns two floats.
  EXPECT_EQ(Data(1), Join({{57}, Float(75.0f)}));            // % and the measured value
  EXPECT_EQ(Data(2), Join({Float(16.0f), Float(75.0f)}));  // mA and percent of range
  EXPECT_EQ(Data(12), message);
}

TEST_F(SimulatedTransmitterTest, RefusesRequestsItCannotPlace) {
  // Refusals for: an index with no parameter behind it; an index far beyond the last table point;
  // a one-byte index; and a write that has an index but no value.
  EXPECT_EQ(Code(kReadIndex, Index(1)), kResponseInvalidSelection);    // no parameter there
  EXPECT_EQ(Code(kReadIndex, Index(244 + 1000)), kResponseInvalidSelection);
  EXPECT_EQ(Code(kReadIndex, {0}), kResponseTooFewBytes);
  EXPECT_EQ(Code(kWriteIndex, Index(kTankShapeIndex)), kResponseTooFewBytes);
  EXPECT_EQ(Code(200), kResponseNotImplemented);
}

TEST_F(SimulatedTransmitterTest, AnswersWithItsOwnErrorForAValueItsTypeCannotCarry) {
  // 300 is stored directly, bypassing the write rules, to get a value that the one-byte field
  // cannot encode.
  sim.SetValue("parTankShape", 300);  // one byte on the wire
  EXPECT_EQ(Code(kReadIndex, Index(kTankShapeIndex)), kResponseDeviceSpecific);
  // A failing parameter does not affect reads of the others.
  EXPECT_EQ(Data(kReadIndex, Index(kDistanceUnitIndex)), Bytes{45});
}

TEST_F(SimulatedTransmitterTest, WritesFollowTheUnlockCodeAndTheValuesRules) {
  // Without the unlock code the write is refused, the value is kept and no status bit is set.
  EXPECT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {3})), kResponseWriteProtected);
  EXPECT_EQ(sim.Value("parTankShape"), 0);
  EXPECT_EQ(sim.DeviceStatus(), 0);

  Unlock();
  // A successful write echoes the value it stored.
  EXPECT_EQ(Data(kWriteIndex, Index(kTankShapeIndex, {3})), Bytes{3});
  EXPECT_EQ(sim.Value("parTankShape"), 3);
  struct Case {
    std::uint16_t index;
    Bytes value;
    std::uint8_t code;
  };
  // Each case, once unlocked, still fails with its own code and must leave its value as it was.
  const Case refused[] = {
      {kTankShapeIndex, {9}, kResponseInvalidValue},                    // no such entry
      {kEmptyCalibrationIndex, Float(40.5f), kResponseTooHigh},
      {kEmptyCalibrationIndex, Float(-1.0f), kResponseTooLow},
      {kEmptyCalibrationIndex, {0x7F, 0xA0, 0, 0}, kResponseInvalidValue},  // not a number
      {kCurrentOutputIndex, Float(12.0f), kResponseAccessRestricted},       // measured, never written
      {kOperationCodeIndex, {0xEA, 0x60}, kResponseTooHigh},                // 60000
  };
  for (const auto& c : refused) EXPECT_EQ(Code(kWriteIndex, Index(c.index, c.value)), c.code) << c.index;
  // After all the refusals, the values from before them are still in place.
  EXPECT_EQ(sim.Value("parTankShape"), 3);
  EXPECT_EQ(sim.Value("parEmptyCalibration"), DDValue(10.0));
  EXPECT_EQ(sim.Value("parOperationCode"), 100);
  EXPECT_EQ(Code(6, {16}), kResponseInvalidSelection);  // too high, where 3 is not declared
}

TEST_F(SimulatedTransmitterTest, CompoundRulesHoldOnTheDevice) {
  Unlock();
  // Level/ullage mode 1 forbids writing the linearisation; mode 0 allows it.
  ASSERT_EQ(Code(kWriteIndex, Index(kLevelUllageModeIndex, {1})), kResponseSuccess);  // level in distance units
  EXPECT_EQ(Code(kWriteIndex, Index(kLinearisationIndex, {241})), kResponseAccessRestricted);
  ASSERT_EQ(Code(kWriteIndex, Index(kLevelUllageModeIndex, {0})), kResponseSuccess);
  EXPECT_EQ(Code(kWriteIndex, Index(kLinearisationIndex, {241})), kResponseSuccess);
  EXPECT_EQ(sim.Value("parLinearisation"), 241);
}

TEST_F(SimulatedTransmitterTest, TheOverspillLockHoldsTheCodeInForce) {
  Unlock();
  // Operation mode 1 keeps the unlock code in force: clearing it to 0 is refused, and other writes
  // still succeed because the code stays.
  ASSERT_EQ(Code(kWriteIndex, Index(kOperationModeIndex, {1})), kResponseSuccess);
  EXPECT_EQ(Code(kWriteIndex, Index(kOperationCodeIndex, {0, 0})), kResponseAccessRestricted);
  EXPECT_EQ(sim.Value("parOperationCode"), 100);
  EXPECT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {2})), kResponseSuccess);
  // Once the operation mode is back to 0 the code can be cleared, and the next write meets a
  // locked device again.
  ASSERT_EQ(Code(kWriteIndex, Index(kOperationModeIndex, {0})), kResponseSuccess);
  EXPECT_EQ(Code(kWriteIndex, Index(kOperationCodeIndex, {0, 0})), kResponseSuccess);
  EXPECT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {3})), kResponseWriteProtected);
}

TEST_F(SimulatedTransmitterTest, KeepsTheTableByPosition) {
  // Table points do not need the unlock code.
  const auto values = Join({Float(2.5f), Float(31.25f)});
  // A point is written as two floats in one exchange, and the reply echoes both.
  EXPECT_EQ(Data(kWriteIndex, Index(kFirstPoint + 5, values)), values);
  EXPECT_EQ(Data(kReadIndex, Index(kFirstPoint + 5)), values);
  // The second float lands in the volume variable of point 5.
  EXPECT_EQ(sim.Value("LE_InputVolume_1_5"), DDValue(31.25));
  // A single float is one value short for a table point.
  EXPECT_EQ(Code(kWriteIndex, Index(kFirstPoint + 5, Float(1.0f))), kResponseTooFewBytes);
}

// The exchanges of a table download as a host sends them: ullage in distance units switched to
// customer units, manual linearisation, the unit, 32 points, then the table switched on.
TEST_F(SimulatedTransmitterTest, TakesATableDownloadExchangeByExchange) {
  constexpr std::uint16_t kCustomerUnitIndex = 26;
  Unlock();
  // Mode 3 refuses the linearisation write, and switching to mode 2 allows it.
  ASSERT_EQ(Code(kWriteIndex, Index(kLevelUllageModeIndex, {3})), kResponseSuccess);
  EXPECT_EQ(Code(kWriteIndex, Index(kLinearisationIndex, {241})), kResponseAccessRestricted);
  EXPECT_EQ(Data(kWriteIndex, Index(kLevelUllageModeIndex, {2})), Bytes{2});
  EXPECT_EQ(Data(kWriteIndex, Index(kLinearisationIndex, {241})), Bytes{241});
  EXPECT_EQ(Data(kReadIndex, Index(kLinearisationIndex)), Bytes{241});
  EXPECT_EQ(Data(kWriteIndex, Index(kCustomerUnitIndex, {43})), Bytes{43});  // m³
  // Point n gets 0.25 n and 2 n, so point 31 holds 7.75 and 62.0, which is checked below.
  for (std::uint16_t n = 0; n < 32; ++n) {
    const auto point = Join({Float(0.25f * n), Float(2.0f * n)});
    ASSERT_EQ(Data(kWriteIndex, Index(kFirstPoint + n, point)), point) << n;
  }
  EXPECT_EQ(Data(kWriteIndex, Index(kLinearisationIndex, {4})), Bytes{4});
  EXPECT_EQ(sim.Value("parLinearisation"), 4);
  EXPECT_EQ(sim.Value("LEInputLevelManual_1_31"), DDValue(7.75));
  EXPECT_EQ(sim.Value("LE_InputVolume_1_31"), DDValue(62.0));
}

TEST_F(SimulatedTransmitterTest, WritesSetTheConfigurationChangedBitAndCommand38ClearsIt) {
  Unlock();
  // The unlock write left the configuration-changed bit set, and a plain read reports it.
  const auto reply = Send(kReadIndex, Index(kDistanceUnitIndex));
  ASSERT_TRUE(reply);
  EXPECT_EQ(StatusOf(*reply).device_status, kStatusConfigurationChanged);
  // Command 38 clears the bit, and its reply carries no data.
  EXPECT_EQ(Data(38), Bytes{});
  EXPECT_EQ(sim.DeviceStatus(), 0);
  // A refused write does not set the bit again.
  EXPECT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {9})), kResponseInvalidValue);
  EXPECT_EQ(sim.DeviceStatus(), 0);  // a refused write changes nothing
}

TEST_F(SimulatedTransmitterTest, FixesTheLoopCurrentUntilToldOrReset) {
  // A fixed current is echoed and sets the loop-current-fixed bit; fixing 0 ends the mode, and the
  // reply then carries the measured 16 mA.
  EXPECT_EQ(Data(40, Float(12.0f)), Float(12.0f));
  EXPECT_EQ(sim.DeviceStatus(), kStatusLoopCurrentFixed);
  EXPECT_EQ(Data(40, Float(0.0f)), Float(16.0f));
  EXPECT_EQ(sim.DeviceStatus(), 0);

  ASSERT_EQ(Code(40, Float(4.0f)), kResponseSuccess);
  // The master reset clears the fixed current. The cold-start bit appears in the reset's reply and
  // is then cleared.
  const auto reset = Send(42);
  ASSERT_TRUE(reset);
  EXPECT_EQ(StatusOf(*reset).device_status, kStatusColdStart);
  EXPECT_EQ(sim.Value("parCurrentOutput"), DDValue(16.0));
  EXPECT_EQ(sim.DeviceStatus(), 0);  // the cold start is reported once

  // At polling address 2 the device is in multidrop and refuses to fix its current with code 11.
  ASSERT_EQ(Code(6, {2}), kResponseSuccess);
  EXPECT_EQ(Code(40, Float(12.0f)), 11);  // multidrop
}

// Away from polling address 0 the device shares its loop: the current stays at 4 mA whatever it
// measures, and a current fixed before ends.
TEST_F(SimulatedTransmitterTest, InMultidropItsLoopCurrentStaysAt4Milliamps) {
  // The current is fixed at 12 mA before the device moves to address 4.
  ASSERT_EQ(Code(40, Float(12.0f)), kResponseSuccess);
  const auto multidrop = Send(6, {4});
  ASSERT_TRUE(multidrop);
  // The reply to command 6 still reports the fixed bit, now set because of multidrop.
  EXPECT_EQ(StatusOf(*multidrop).device_status & kStatusLoopCurrentFixed, kStatusLoopCurrentFixed);
  const auto dynamic = Data(3);  // the loop current first
  EXPECT_EQ(Bytes(dynamic.begin(), dynamic.begin() + 4), Float(4.0f));
  EXPECT_EQ(sim.Value("parCurrentOutput"), DDValue(4.0));

  // Returning to address 0 ends multidrop; the exchange of command 0 follows before the current is
  // checked.
  ASSERT_EQ(Code(6, {0}), kResponseSuccess);
  ASSERT_EQ(Code(0), kResponseSuccess);
  EXPECT_EQ(sim.Value("parCurrentOutput"), DDValue(16.0)) << "the measurement's again, the fixed 12 mA gone";
  EXPECT_EQ(sim.DeviceStatus() & kStatusLoopCurrentFixed, 0);
}

TEST_F(SimulatedTransmitterTest, FailsAtTheExchangeItIsToldAndOnlyThere) {
  Unlock();
  // Command 38 clears the unlock write's configuration bit, so that the final status check
  // isolates the injected faults.
  ASSERT_EQ(Code(38), kResponseSuccess);
  // Faults count from the exchanges after this call: the read below is exchange 1 and is left
  // alone, and exchanges 2, 3 and 4 fail in turn.
  sim.FailAt(2, Fault::NoAnswer());
  sim.FailAt(3, Fault::CommError(kCommFraming));
  sim.FailAt(4, Fault::Response(kResponseWriteProtected));
  const auto before = sim.Exchanges();

  EXPECT_EQ(Data(kReadIndex, Index(kDistanceUnitIndex)), Bytes{45});
  // Neither the lost answer, the communication error nor the injected error code applies the
  // write.
  EXPECT_FALSE(Send(kWriteIndex, Index(kTankShapeIndex, {2})));
  const auto comm = Send(kWriteIndex, Index(kTankShapeIndex, {2}));
  ASSERT_TRUE(comm);
  EXPECT_EQ(comm->data, (Bytes{kCommErrorFlag | kCommFraming, 0}));
  EXPECT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {2})), kResponseWriteProtected);
  EXPECT_EQ(sim.Value("parTankShape"), 0);
  EXPECT_EQ(sim.DeviceStatus(), 0);
  EXPECT_EQ(Data(kWriteIndex, Index(kTankShapeIndex, {2})), Bytes{2});
  // All five exchanges count, the unanswered one included.
  EXPECT_EQ(sim.Exchanges(), before + 5);
  // Exchange 0 is not accepted as a place for a fault.
  EXPECT_THROW(sim.FailAt(0, Fault::NoAnswer()), std::invalid_argument);
}

TEST_F(SimulatedTransmitterTest, WritesTheHartStringsPacked) {
  Bytes data;
  PutValue(data, "tank 7", {Encoding::kPackedAscii, 8}, "tag");
  PutValue(data, "Level of tank 7", {Encoding::kPackedAscii, 16}, "descriptor");
  PutValue(data, "2025-01-31", {Encoding::kDate, 3}, "date");
  EXPECT_EQ(Data(18, data), data);
  // Packed ASCII has no lower case, so the stored tag and descriptor read back in upper case.
  EXPECT_EQ(sim.Value("tag"), DDValue("TANK 7"));
  EXPECT_EQ(sim.Value("descriptor"), DDValue("LEVEL OF TANK 7"));
  EXPECT_EQ(sim.Value("date"), DDValue("2025-01-31"));
  // One byte short of the date makes the whole write too short.
  EXPECT_EQ(Code(18, Bytes(data.begin(), data.end() - 1)), kResponseTooFewBytes);
}

// A refused write leaves the value as it was: the dates no calendar has among them.
TEST_F(SimulatedTransmitterTest, RefusesADateThatIsNoCalendarDayAndKeepsTheOldOne) {
  Bytes good;
  PutValue(good, "tank 7", {Encoding::kPackedAscii, 8}, "tag");
  PutValue(good, "Level of tank 7", {Encoding::kPackedAscii, 16}, "descriptor");
  // The identity fields (tag, descriptor, date) before any attempt; every refused date must leave
  // them as they are.
  const auto before = Data(13);
  // Day, month and year since 1900, each in one byte. The cases are: day 0 of month 13; 30
  // February 2024; month 126; and 29 February 2023.
  for (const Bytes& date : {Bytes{0x00, 0x0D, 0x05}, Bytes{30, 2, 124}, Bytes{9, 126, 165}, Bytes{29, 2, 123}}) {
    const auto code = Code(18, Join({good, date}));
    EXPECT_NE(code, kResponseSuccess) << int{date[0]} << "." << int{date[1]} << "." << int{date[2]};
    // A refusal must be an error, not a warning that would apply the write.
    EXPECT_FALSE(IsWarningCode(code));
    EXPECT_EQ(Data(13), before) << "the tag, descriptor and date stay readable and unchanged";
  }
  EXPECT_EQ(sim.Value("date"), DDValue("2024-03-15"));
  EXPECT_EQ(sim.DeviceStatus(), 0) << "nothing changed";
  // 29 February 2024 is accepted, since 2024 is a leap year.
  EXPECT_EQ(Code(18, Join({good, {29, 2, 124}})), kResponseSuccess);  // a leap day
  EXPECT_EQ(sim.Value("date"), DDValue("2024-02-29"));
}

// A warning reply is the command's reply with a warning code: its data, and a write's effect.
TEST_F(SimulatedTransmitterTest, AnswersAnInjectedWarningWithTheCommandsData) {
  Unlock();
  // The four injected codes reach the next four exchanges in order.
  sim.FailAt(1, Fault::Response(8));   // declared by 174 nowhere: a warning by HART's classes
  sim.FailAt(2, Fault::Response(8));   // declared by 175 as a warning
  sim.FailAt(3, Fault::Response(14));  // HART's warning
  sim.FailAt(4, Fault::Response(kResponseTooHigh));
  const auto read = Send(kReadIndex, Index(kDistanceUnitIndex));
  ASSERT_TRUE(read);
  // The warning reply keeps the read's data and the configuration bit left by the unlock.
  EXPECT_EQ(read->data, (Bytes{8, kStatusConfigurationChanged, 45}));
  const auto written = Send(kWriteIndex, Index(kTankShapeIndex, {2}));
  ASSERT_TRUE(written);
  EXPECT_EQ(StatusOf(*written).response_code, 8);
  EXPECT_EQ(Bytes(written->data.begin() + kReplyStatusBytes, written->data.end()), Bytes{2});
  // A write answered with a warning is applied all the same.
  EXPECT_EQ(sim.Value("parTankShape"), 2);
  const auto refused_write = Send(kWriteIndex, Index(kTankShapeIndex, {9}));
  ASSERT_TRUE(refused_write);
  // A refusal keeps its own code instead of the injected warning 14.
  EXPECT_EQ(StatusOf(*refused_write).response_code, kResponseInvalidValue) << "a refusal stays the answer";
  const auto error = Send(kWriteIndex, Index(kTankShapeIndex, {3}));
  ASSERT_TRUE(error);
  // An injected error replaces the data: only the two status bytes come back.
  EXPECT_EQ(error->data, (Bytes{kResponseTooHigh, kStatusConfigurationChanged}));
  EXPECT_EQ(sim.Value("parTankShape"), 2) << "an error does nothing";
}

TEST_F(SimulatedTransmitterTest, KeepsItsStateAcrossRuns) {
  Unlock();
  ASSERT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {5})), kResponseSuccess);
  const auto text = sim.ExportState();
  const auto state = nlohmann::json::parse(text);
  EXPECT_EQ(state["values"]["parTankShape"], 5);
  // The index variable is not part of the saved values.
  EXPECT_FALSE(state["values"].contains("variable_array_index"));

  SimulatedTransmitter next(*description);
  next.ImportState(text);
  EXPECT_EQ(next.Value("parTankShape"), 5);
  EXPECT_EQ(next.Value("parEmptyCalibration"), DDValue(10.0));
  // The configuration-changed bit is part of the saved state.
  EXPECT_EQ(next.DeviceStatus(), kStatusConfigurationChanged);
  // Exporting again gives exactly the imported text.
  EXPECT_EQ(next.ExportState(), text);
}

// The configuration change counter goes on from where the device left it, as a real device's
// does, through its wrap at 2^16; a state written before the counter was kept counts from 0.
TEST_F(SimulatedTransmitterTest, KeepsItsConfigurationChangeCounterAcrossRuns) {
  Unlock();
  ASSERT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {5})), kResponseSuccess);
  const auto changes = sim.ConfigurationChanges();
  ASSERT_GT(changes, 0);
  auto state = nlohmann::json::parse(sim.ExportState());
  SimulatedTransmitter next(*description);
  next.ImportState(state.dump());
  EXPECT_EQ(next.ConfigurationChanges(), changes);

  // One write after 65535 must wrap the counter to 0.
  state["status"]["configuration_changes"] = 65535;
  sim.ImportState(state.dump());
  ASSERT_EQ(Code(kWriteIndex, Index(kTankShapeIndex, {2})), kResponseSuccess);
  EXPECT_EQ(sim.ConfigurationChanges(), 0);
  EXPECT_EQ(nlohmann::json::parse(sim.ExportState())["status"]["configuration_changes"], 0);

  // A state without the counter imports with the counter at 0.
  state["status"].erase("configuration_changes");
  next.ImportState(state.dump());
  EXPECT_EQ(next.ConfigurationChanges(), 0);
}

// A state raises status bits of faults the simulation does not model: they stand in every reply
// beside the bits the device sets itself, as a present error stands while the device measures.
TEST_F(SimulatedTransmitterTest, AStateRaisesStatusBitsThatStandInEveryReply) {
  auto state = nlohmann::json::parse(sim.ExportState());
  EXPECT_EQ(state["status"]["raised"], nlohmann::json::array());
  // Raised bits are given by name, along with the configuration bit.
  state["status"]["raised"] = {"PV out of limits", "field device malfunction"};
  state["status"]["configuration_changed"] = true;
  state["values"]["parActualError"] = 101;
  sim.ImportState(state.dump());
  // The raised bits and the configuration bit appear in both replies, so reporting them does not
  // clear them.
  for (int reply = 0; reply < 2; ++reply) {
    const auto read = Send(kReadIndex, Index(ddc::device::kActualErrorIndex));
    ASSERT_TRUE(read);
    EXPECT_EQ(StatusOf(*read).device_status, 0x80 | kStatusConfigurationChanged | 0x01);
  }
  // The imported error value is kept, not recomputed by the measurement.
  EXPECT_EQ(sim.Value(ddc::names::parActualError), 101) << "the error stands while the device measures";
  EXPECT_EQ(nlohmann::json::parse(sim.ExportState())["status"]["raised"],
            (nlohmann::json{"field device malfunction", "PV out of limits"}))
      << "most significant first";

  // A state with no raised list is accepted, and with the configuration bit false the status is 0.
  state["status"].erase("raised");  // as states written before it could
  state["status"]["configuration_changed"] = false;
  sim.ImportState(state.dump());
  EXPECT_EQ(sim.DeviceStatus(), 0);
}

TEST_F(SimulatedTransmitterTest, RefusesAStateThatIsNotItsOwn) {
  // The state every refused import must leave behind, byte for byte.
  const auto good = sim.ExportState();
  const auto state = nlohmann::json::parse(good);
  auto other_type = state;
  other_type["device"]["device_type"] = 17;
  auto unknown = state;
  unknown["values"]["parNoSuchThing"] = 1;
  auto bad_value = state;
  bad_value["values"]["parTankShape"] = nlohmann::json::array();
  bad_value["values"]["parDistanceUnit"] = 44;
  auto no_status = state;
  no_status.erase("status");
  auto unknown_bit = state;
  unknown_bit["status"]["raised"] = {"cold start", "on fire"};
  auto bits_not_listed = state;
  bits_not_listed["status"]["raised"] = "cold start";
  std::vector<std::string> refused = {other_type.dump(),  unknown.dump(),     bad_value.dump(),
                                      no_status.dump(),   unknown_bit.dump(), bits_not_listed.dump(),
                                      std::string("3"),   good.substr(0, good.size() / 2)};
  // The counter must be an integer from 0 to 65535; a negative number, 65536, a fraction or a
  // string is refused.
  for (const nlohmann::json& changes : {nlohmann::json(-1), nlohmann::json(65536), nlohmann::json(1.5),
                                        nlohmann::json("7")}) {
    auto bad_changes = state;
    bad_changes["status"]["configuration_changes"] = changes;
    refused.push_back(bad_changes.dump());
  }
  // Each import throws StateError and leaves the exported state unchanged.
  for (const auto& text : refused) {
    EXPECT_THROW(sim.ImportState(text), StateError) << text;
    EXPECT_EQ(sim.ExportState(), good);
  }
}

// A state with a value the device could not hold would make every read of it fail.
TEST_F(SimulatedTransmitterTest, RefusesAStateWithAValueTheDeviceCannotHold) {
  const auto good = sim.ExportState();
  const auto state = nlohmann::json::parse(good);
  // Each case puts one value into an otherwise good state.
  const struct {
    const char* name;
    nlohmann::json value;
  } refused[] = {
      {"parOperationCode", "abc"},
      {"parOperationCode", 1e300},
      {"parOperationCode", -5},
      {"parOperationCode", 2.5},
      {"tag", std::string(300, 'A')},
      {"tag", "T\u00c4G"},
      {"polling_address", 200},
      {"message", std::string(1 << 20, 'M')},
      {"date", "2024-02-30"},
      {"date", 20240101},
      {"parTankShape", 9},
      {"parEmptyCalibration", 1e39},  // beyond a float
  };
  for (const auto& c : refused) {
    auto bad = state;
    bad["values"][c.name] = c.value;
    try {
      sim.ImportState(bad.dump());
      ADD_FAILURE() << c.name << " " << c.value.dump().substr(0, 40) << " taken";
    } catch (const StateError& error) {
      // The message must name the variable whose value was refused.
      EXPECT_NE(std::string(error.what()).find("cannot hold the value of " + std::string(c.name) + ": "),
                std::string::npos)
          << error.what();
    }
    EXPECT_EQ(sim.ExportState(), good);
  }
}

// Whatever the device took, it takes back from its own state: 30000 mm become 30 m when the unit
// changes, near the limit of 40 m.
TEST_F(SimulatedTransmitterTest, TakesBackEveryStateItReaches) {
  Unlock();
  // The empty calibration of 30000 is written while the unit is 49; after the unit changes to 45
  // it reads 30.0.
  ASSERT_EQ(Code(kWriteIndex, Index(kDistanceUnitIndex, {49})), kResponseSuccess);  // mm
  ASSERT_EQ(Code(kWriteIndex, Index(kEmptyCalibrationIndex, Float(30000.0f))), kResponseSuccess);
  ASSERT_EQ(Code(kWriteIndex, Index(kDistanceUnitIndex, {45})), kResponseSuccess);  // m
  // 30000 in the new unit lies above the limit of 40, which shows the value was converted, not
  // just relabelled.
  EXPECT_EQ(Code(kWriteIndex, Index(kEmptyCalibrationIndex, Float(30000.0f))), kResponseTooHigh);
  EXPECT_EQ(sim.Value("parEmptyCalibration"), DDValue(30.0));
  SimulatedTransmitter next(*description);
  // The converted value imports cleanly, and a fresh device exports the same state.
  next.ImportState(sim.ExportState());
  EXPECT_EQ(next.Value("parEmptyCalibration"), DDValue(30.0));
  EXPECT_EQ(next.ExportState(), sim.ExportState());
}

}  // namespace

}  // namespace simulated_transmitter_test
