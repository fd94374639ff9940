// The HART byte codec: frames, value encodings and the data items of hand-built commands.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/hart/data_items.h"
#include "host/hart/frame.h"
#include "host/hart/values.h"

namespace hart_codec_test {

namespace {

using namespace ddc::hart;
using ddc::host::DDDataItem;
using ddc::host::DDDataItemList;
using ddc::host::DDValue;
using ddc::host::DDVarType;

// --- Frames ------------------------------------------------------------------------------------

TEST(HartFrame, EncodesTheClassicPollOfAddressZero) {
  // With no count given, five 0xFF preambles lead. Then come delimiter 0x02, address 0x80 (the
  // primary-master bit with polling address 0), command 0 and byte count 0. The checksum 0x82 is
  // the XOR of 0x02 and 0x80.
  const Frame poll{FrameType::kRequest, Address::Short(0), 0, {}};
  EXPECT_EQ(EncodeFrame(poll), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x80, 0x00, 0x00, 0x82}));
}

TEST(HartFrame, EncodesALongAddressFromManufacturerTypeAndId) {
  // The first address byte is 0x80 combined with the manufacturer's low six bits: 181 & 0x3F =
  // 0x35, giving 0xB5. The checksum 0xE2 is the XOR of every byte from the delimiter through the
  // data.
  const Frame request{FrameType::kRequest, Address::Long(181, 16, 0x123456), 174, {0x00, 0x19}};
  EXPECT_EQ(EncodeFrame(request, 0),
            (Bytes{0x82, 0xB5, 0x10, 0x12, 0x34, 0x56, 0xAE, 0x02, 0x00, 0x19, 0xE2}));
}

TEST(HartFrame, RoundTripsRequestsAndReplies) {
  // MakeReply puts status bytes 0 and 0x40 ahead of the data. Flipping burst_mode and
  // primary_master checks that both address flags survive decoding.
  auto burst_reply = MakeReply({FrameType::kRequest, Address::Long(181, 16, 0xFFFFFF), 3, {}}, {0, 0x40},
                               Bytes{1, 2, 3});
  burst_reply.address.burst_mode = true;
  burst_reply.address.primary_master = false;
  // The frames cover the largest short address, a long address carrying the largest payload of 255
  // bytes, and a burst reply.
  const Frame frames[] = {
      {FrameType::kRequest, Address::Short(15), 0, {}},
      {FrameType::kRequest, Address::Long(181, 16, 7), 175, Bytes(255, 0xA5)},
      burst_reply,
  };
  for (const auto& frame : frames)
    for (int preambles : {0, kMinPreambles, kMaxPreambles}) {
      const auto decoded = DecodeFrame(EncodeFrame(frame, preambles));
      EXPECT_EQ(decoded.type, frame.type);
      // SameDevice compares only the device bits, so the two flags are checked on their own.
      EXPECT_TRUE(decoded.address.SameDevice(frame.address));
      EXPECT_EQ(decoded.address.primary_master, frame.address.primary_master);
      EXPECT_EQ(decoded.address.burst_mode, frame.address.burst_mode);
      EXPECT_EQ(decoded.command, frame.command);
      EXPECT_EQ(decoded.data, frame.data);
    }
  EXPECT_EQ(StatusOf(burst_reply).device_status, 0x40);
}

TEST(HartFrame, RejectsMalformedFramesWithoutReadingPastThem) {
  // With 2 preambles the bytes fall as follows: delimiter at index 2, the five address bytes at 3
  // to 7, command at 8, byte count at 9, the two data bytes at 10 and 11, and the checksum at 12.
  const Bytes good = EncodeFrame({FrameType::kRequest, Address::Long(181, 16, 1), 174, {0x00, 0x19}}, 2);
  auto with = [&](std::size_t at, std::uint8_t value) {
    auto bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    Bytes wire;
    const char* message;
  };
  // Each message is a fragment that must appear in the error text. For example, cutting the last
  // two bytes leaves one of the two counted data bytes and no checksum, hence "data needs 2, 1
  // left".
  const std::vector<Case> cases = {
      {"empty", {}, "delimiter needs 1"},
      {"preambles only", {0xFF, 0xFF, 0xFF}, "delimiter needs 1"},
      {"unknown frame type", with(2, 0x83), "invalid delimiter 0x83"},
      {"expansion bytes", with(2, 0xA2), "invalid delimiter 0xA2"},
      {"truncated address", Bytes(good.begin(), good.begin() + 5), "long address needs 4"},
      {"short frame", Bytes(good.begin(), good.end() - 2), "data needs 2, 1 left"},
      {"byte count too big", with(9, 0x09), "data needs 9"},
      {"byte count too small", with(9, 0x01), "checksum"},
      {"bad checksum", with(good.size() - 1, 0x00), "does not match"},
      {"trailing byte", [&] { auto b = good; b.push_back(0); return b; }(), "after the checksum: 1"},
      {"reply without status", EncodeFrame({FrameType::kReply, Address::Short(0), 0, {0}}), "lacks its two status"},
  };
  // A decode that returns fails the case, and a FrameError must carry the expected fragment.
  for (const auto& c : cases) {
    try {
      DecodeFrame(c.wire);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const FrameError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(HartFrame, RefusesWhatItCannotSend) {
  const Frame frame{FrameType::kRequest, Address::Short(0), 0, {}};
  // One preamble past kMaxPreambles is refused, and 256 data bytes cannot fit the one-byte count.
  // StatusOf throws on this request because it has no status bytes.
  EXPECT_THROW(EncodeFrame(frame, kMaxPreambles + 1), FrameError);
  EXPECT_THROW(EncodeFrame({FrameType::kRequest, Address::Short(0), 0, Bytes(256)}), FrameError);
  EXPECT_THROW(StatusOf(frame), FrameError);
}

TEST(HartFrame, MatchesDevicesByTheAddressBitsTheWireCarries) {
  // Only the manufacturer's low six bits travel, so 181 and 181 & 0x3F name the same device. A
  // short and a long address never match, even when every part is 0, and the all-zero long address
  // is the broadcast one.
  EXPECT_TRUE(Address::Long(181, 16, 5).SameDevice(Address::Long(181 & 0x3F, 16, 5)));
  EXPECT_FALSE(Address::Long(181, 16, 5).SameDevice(Address::Long(181, 16, 6)));
  EXPECT_FALSE(Address::Short(0).SameDevice(Address::Long(0, 0, 0)));
  EXPECT_TRUE(Address::Long(0, 0, 0).IsBroadcast());
}

// --- Values ------------------------------------------------------------------------------------

struct ValueCase {
  WireType type;
  DDValue value;
  Bytes wire;
  DDValue decoded;  // empty: the value itself
};

TEST(HartValues, RoundTripEveryEncoding) {
  // Multi-byte integers go big-endian, and signed ones in two's complement. An unsigned field
  // accepts a whole double or an empty value and reads it back as an integer: 7.0 becomes 7 and
  // empty becomes 0. Floats are single precision, so -0.1 returns as the nearest float.
  const std::vector<ValueCase> cases = {
      {{Encoding::kUnsigned, 1}, 200, {0xC8}, {}},
      {{Encoding::kUnsigned, 2}, 25, {0x00, 0x19}, {}},
      {{Encoding::kUnsigned, 3}, 0x123456, {0x12, 0x34, 0x56}, {}},
      {{Encoding::kUnsigned, 4}, 4294967295LL, {0xFF, 0xFF, 0xFF, 0xFF}, {}},
      {{Encoding::kUnsigned, 1}, 7.0, {0x07}, 7},
      {{Encoding::kUnsigned, 2}, DDValue(), {0x00, 0x00}, 0},
      {{Encoding::kSigned, 1}, -1, {0xFF}, {}},
      {{Encoding::kSigned, 2}, -2, {0xFF, 0xFE}, {}},
      {{Encoding::kSigned, 2}, 32767, {0x7F, 0xFF}, {}},
      {{Encoding::kSigned, 4}, -2147483648LL, {0x80, 0x00, 0x00, 0x00}, {}},
      {{Encoding::kFloat, 4}, 1.5, {0x3F, 0xC0, 0x00, 0x00}, {}},
      {{Encoding::kFloat, 4}, -0.1, {0xBD, 0xCC, 0xCC, 0xCD}, static_cast<double>(-0.1f)},
      {{Encoding::kFloat, 4}, 3, {0x40, 0x40, 0x00, 0x00}, 3.0},
      {{Encoding::kPackedAscii, 8}, "TANK 1", {0x50, 0x13, 0x8B, 0x83, 0x18, 0x20}, {}},
      {{Encoding::kPackedAscii, 8}, "tank 1", {0x50, 0x13, 0x8B, 0x83, 0x18, 0x20}, "TANK 1"},
      {{Encoding::kPackedAscii, 8}, DDValue(), {0x82, 0x08, 0x20, 0x82, 0x08, 0x20}, ""},
      {{Encoding::kLatin1, 6}, "Füll", {'F', 0xFC, 'l', 'l', ' ', ' '}, {}},
      {{Encoding::kLatin1, 4}, "µm²", {0xB5, 'm', 0xB2, ' '}, {}},
      {{Encoding::kDate, 3}, "2024-05-17", {17, 5, 124}, {}},
      {{Encoding::kDate, 3}, "1900-01-01", {1, 1, 0}, {}},
      {{Encoding::kDate, 3}, DDValue(), {0, 0, 0}, {}},
  };
  // Packed ASCII fits 8 characters into 6 bytes, upper-casing and padding with spaces, while
  // Latin-1 pads with spaces to the size; both drop the padding on reading. A date is day, month
  // and year minus 1900, so 2024-05-17 becomes 17, 5, 124, and three zero bytes read back as an
  // empty value.
  for (const auto& c : cases) {
    Bytes wire;
    PutValue(wire, c.value, c.type, "v");
    EXPECT_EQ(wire, c.wire) << "size " << c.type.size;
    // An empty decoded field in a case means the value must come back unchanged.
    EXPECT_EQ(GetValue(wire, c.type, "v"), c.decoded.IsEmpty() ? c.value : c.decoded) << "size " << c.type.size;
  }
}

TEST(HartValues, SendsNotANumberAsTheStandardPattern) {
  Bytes wire;
  // NaN is written as one fixed pattern. It is checked with isnan on reading, because NaN never
  // equals itself.
  PutValue(wire, std::nan(""), {Encoding::kFloat, 4}, "v");
  EXPECT_EQ(wire, (Bytes{0x7F, 0xA0, 0x00, 0x00}));
  const auto back = GetValue(wire, {Encoding::kFloat, 4}, "v");
  EXPECT_TRUE(std::isnan(std::get<double>(back.Get())));
}

// The three bytes split into the 6-bit codes 0, 0, 63 and 63. Code 0 has bit 5 clear and gains bit
// 6, giving 0x40; 63 has bit 5 set and stays 0x3F.
TEST(HartValues, PackedAsciiRestoresBitSixFromBitFive) {
  // 0x00 is '@' and 0x3F is '?': bit 6 is set exactly when bit 5 is clear.
  EXPECT_EQ(GetValue(Bytes{0x00, 0x0F, 0xFF}, {Encoding::kPackedAscii, 4}, "v"), DDValue("@@??"));
}

TEST(HartValues, RefusesValuesTheTypeCannotCarry) {
  struct Case {
    WireType type;
    DDValue value;
    const char* message;
  };
  // Limits follow the field size: one unsigned byte holds 0..255 and one signed byte -128..127.
  // Integer size 5 and float size 8 are refused. A date must be a real calendar day whose year
  // fits a byte after 1900, so 2023-02-29 and 2156-01-01 (1900 + 256) both fail.
  const std::vector<Case> cases = {
      {{Encoding::kUnsigned, 1}, 256, "256 is outside 0..255"},
      {{Encoding::kUnsigned, 2}, -1, "-1 is outside 0..65535"},
      {{Encoding::kSigned, 1}, 128, "128 is outside -128..127"},
      {{Encoding::kUnsigned, 1}, 1.5, "not a whole number"},
      {{Encoding::kUnsigned, 1}, "ten", "not a whole number"},
      {{Encoding::kUnsigned, 5}, 1, "size 5 cannot be sent"},
      {{Encoding::kFloat, 4}, "abc", "not a number"},
      {{Encoding::kFloat, 4}, 1e39, "outside the range of a float"},
      {{Encoding::kFloat, 8}, 1.0, "size 8 cannot be sent"},
      {{Encoding::kPackedAscii, 8}, "NINE CHAR", "longer than 8"},
      {{Encoding::kPackedAscii, 8}, "a~b", "packed ASCII"},
      {{Encoding::kPackedAscii, 8}, 5, "not text"},
      {{Encoding::kLatin1, 4}, "5 €", "outside Latin-1"},
      {{Encoding::kLatin1, 2}, "äöü", "3 characters is longer than 2"},
      {{Encoding::kDate, 3}, "2024-13-01", "no calendar date"},
      {{Encoding::kDate, 3}, "2024-02-30", "no calendar date"},
      {{Encoding::kDate, 3}, "2023-02-29", "no calendar date"},
      {{Encoding::kDate, 3}, "1905-13-00", "no calendar date"},
      {{Encoding::kDate, 3}, "17.05.2024", "no calendar date"},
      {{Encoding::kDate, 3}, "2156-01-01", "no calendar date"},
  };
  for (const auto& c : cases) {
    Bytes wire;
    try {
      PutValue(wire, c.value, c.type, "v");
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // Decoding needs the field's full size, so 2 bytes cannot yield a 3-byte unsigned.
  EXPECT_THROW(GetValue(Bytes{1, 2}, {Encoding::kUnsigned, 3}, "v"), DataError);
}

// --- Data items --------------------------------------------------------------------------------

// Variables by name, with their values and hand-built types.
class Memory : public ItemValues {
 public:
  // Reading an undeclared name through operator[] inserts an empty value. Type uses at, so an
  // undeclared name throws std::out_of_range.
  DDValue Value(const std::string& name) override { return values[name]; }
  void Store(const std::string& name, DDValue value) override { values[name] = std::move(value); }
  std::shared_ptr<DDVarType> Type(const std::string& name) override { return types.at(name); }

  // A size of 0 leaves the type's size unset, which is how a test builds an unsized type.
  void Declare(const std::string& name, std::int32_t kind, std::int16_t size, DDValue value = {}) {
    auto type = std::make_shared<DDVarType>();
    type->Kind(kind);
    if (size > 0) type->Size(size);
    types[name] = type;
    values[name] = std::move(value);
  }

  std::map<std::string, DDValue> values;
  std::map<std::string, std::shared_ptr<DDVarType>> types;
};

// The item refers to a variable by name. A nonzero mask selects the bits of a shared byte that the
// variable occupies.
std::shared_ptr<DDDataItem> Ref(const std::string& name, std::int32_t mask = 0) {
  auto item = std::make_shared<DDDataItem>();
  item->Type(ddc::host::kDataItemReference);
  item->Reference(ddc::host::NewItemId(name, ddc::host::kVariableKind));
  item->Mask(mask);
  return item;
}

std::shared_ptr<DDDataItem> Const(std::int16_t value) {
  auto item = std::make_shared<DDDataItem>();
  item->Type(ddc::host::kDataItemConstant);
  item->Constant(value);
  return item;
}

DDDataItemList List(std::initializer_list<std::shared_ptr<DDDataItem>> items) {
  DDDataItemList list;
  for (const auto& item : items) list.Add(item);
  return list;
}

// The identity reply: a constant, single bytes, two items sharing a byte, a 3-byte id.
class IdentityReply : public ::testing::Test {
 protected:
  void SetUp() override {
    device.Declare("response_code", 4, 1, 0);
    device.Declare("device_status", 5, 1, 0x40);
    device.Declare("manufacturer_id", 4, 1, 181);
    device.Declare("device_type", 4, 1, 16);
    device.Declare("request_preambles", 3, 1, 5);
    device.Declare("hardware_revision", 3, 1, 5);
    device.Declare("physical_signaling_code", 4, 1, 2);
    device.Declare("device_id", 3, 3, 0x0A0B0C);
    // The host shares the device's types but starts with no values, so only decoding can fill it.
    host.types = device.types;
  }

  // hardware_revision takes the top five bits of one byte and physical_signaling_code the bottom
  // three: 5 << 3 | 2 = 0x2A.
  DDDataItemList reply = List({Ref("response_code"), Ref("device_status"), Const(254), Ref("manufacturer_id"),
                               Ref("device_type"), Ref("request_preambles"), Ref("hardware_revision", 0xF8),
                               Ref("physical_signaling_code", 0x07), Ref("device_id")});
  Memory device;
  Memory host;
};

TEST_F(IdentityReply, EncodesAfterTheStatusBytesAndDecodesTheWholeReply) {
  // ReplyDataItems leaves out the leading response-code and device-status items, so encoding
  // starts at the constant 254. ItemBytes counts the whole list: the 2 status bytes plus the 8
  // data bytes.
  const auto data = EncodeItems(ReplyDataItems(reply), device);
  EXPECT_EQ(data, (Bytes{254, 181, 16, 5, 0x2A, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(ItemBytes(ItemsOf(reply), device), 2 + data.size());

  Bytes frame_data{0, 0x40};
  frame_data.insert(frame_data.end(), data.begin(), data.end());
  frame_data.push_back(0x99);  // a newer device may send more
  // DecodeItems returns the number of bytes it consumed, 10 here, and leaves the trailing 0x99
  // alone. The two status items take their values from the first two bytes.
  EXPECT_EQ(DecodeItems(ItemsOf(reply), frame_data, host), frame_data.size() - 1);
  EXPECT_EQ(host.values, device.values);
}

TEST_F(IdentityReply, StoresNothingFromAShortOrWrongReply) {
  const Bytes shapes[] = {
      {0, 0x40, 254, 181, 16, 5, 0x2A, 0x0A, 0x0B},  // device id one byte short
      {0, 0x40, 253, 181, 16, 5, 0x2A, 0x0A, 0x0B, 0x0C},  // constant 254 expected
  };
  for (const auto& data : shapes) {
    EXPECT_THROW(DecodeItems(ItemsOf(reply), data, host), DataError);
    // No value is stored when decoding fails, whether the id is short or the constant is wrong.
    EXPECT_TRUE(host.values.empty());
  }
}

TEST_F(IdentityReply, RefusesAValueBeyondItsBitsOfTheSharedByte) {
  // The value 8 needs a fourth bit, but mask 0x07 gives only three.
  device.values["physical_signaling_code"] = 8;
  EXPECT_THROW(EncodeItems(ItemsOf(reply), device), DataError);
}

TEST(HartDataItems, SendsAConstantIndexAsTwoBytes) {
  Memory none;
  // Constants go as two big-endian bytes, so 25 becomes 0x00 0x19, and 256 is refused.
  EXPECT_EQ(EncodeItems(ItemsOf(List({Const(0), Const(25)})), none), (Bytes{0x00, 0x19}));
  EXPECT_THROW(EncodeItems(ItemsOf(List({Const(256)})), none), DataError);
}

TEST(HartDataItems, EncodesEachTypeByItsKindAndTheHartStringsPacked) {
  Memory m;
  // Kind and size decide each field. 126 becomes 0x00 0x7E; the unsized 0.25 becomes the 4-byte
  // float 0x3E800000; the date 2001-02-03 becomes 3, 2, 101; and -300 becomes 0xFED4 (65536 - 300
  // = 65236).
  m.Declare("variable_array_index", 6, 2, 126);
  m.Declare("parTubeDiameter", 0, 0, 0.25);
  // Both strings have kind 8, yet "KRX" goes as 4 Latin-1 bytes padded with a space, while the tag
  // is packed into 6 bytes.
  m.Declare("parDeviceName", 8, 4, "KRX");
  m.Declare("tag", 8, 8, "LT-101");
  m.Declare("date", 11, 3, "2001-02-03");
  m.Declare("parOffset", 2, 2, -300);
  const auto list = List({Ref("variable_array_index"), Ref("parTubeDiameter"), Ref("parDeviceName"), Ref("tag"),
                          Ref("date"), Ref("parOffset")});
  const auto data = EncodeItems(ItemsOf(list), m);
  EXPECT_EQ(data, (Bytes{0x00, 0x7E, 0x3E, 0x80, 0x00, 0x00, 'K', 'R', 'X', ' ', 0x31, 0x4B, 0x71, 0xC3, 0x18,
                         0x20, 3, 2, 101, 0xFE, 0xD4}));
  Memory back;
  back.types = m.types;
  DecodeItems(ItemsOf(list), data, back);
  // Decoding with the same types restores every value, with string padding removed.
  EXPECT_EQ(back.values, m.values);
}

TEST(HartDataItems, RefusesItemsItCannotPlace) {
  Memory m;
  // Each refused item lacks something: a known kind (kind 1 here), a size for its kind-3 type, a
  // reference, or a type at all.
  m.Declare("untyped", 1, 1, 0);  // no kind the wire knows
  m.Declare("unsized", 3, 0, 0);
  auto nothing = Ref("x");
  nothing->Reference(nullptr);
  auto typeless = std::make_shared<DDDataItem>();
  for (const auto& list : {List({Ref("untyped")}), List({Ref("unsized")}), List({nothing}), List({typeless})})
    EXPECT_THROW(EncodeItems(ItemsOf(list), m), DataError);
  // A reply list must open with response_code and then device_status, so the reversed order and a
  // list holding only the first are both refused.
  EXPECT_THROW(ReplyDataItems(List({Ref("device_status"), Ref("response_code")})), DataError);
  EXPECT_THROW(ReplyDataItems(List({Ref("response_code")})), DataError);
}

}  // namespace

}  // namespace hart_codec_test
