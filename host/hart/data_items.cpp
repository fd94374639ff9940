/*
 * Turns a command's list of data items into bytes and back. LayOut walks the items on each call
 * and gives each one an offset, a byte mask and a wire type from the variable's current type, so
 * sizes follow whatever the ItemValues source reports now. ItemBytes, EncodeItems and DecodeItems
 * all start from that layout. Encoding reads values and writes constants as single bytes; decoding
 * checks constants and collects every value before storing any.
 */
#include "host/hart/data_items.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <utility>
#include <vector>

#include "ddc/item_names.h"

namespace ddc::hart {

using host::DDDataItem;
using host::DDValue;

namespace {

// Maps a description type kind to its encoding; a nonzero fixed_size overrides the declared size,
// as for floats and dates.
struct KindEncoding {
  std::int32_t kind;
  Encoding encoding;
  std::size_t fixed_size;  // 0: the type's own size
};

// A kind not listed here is refused by WireTypeOf.
constexpr KindEncoding kKindEncodings[] = {
    {0, Encoding::kFloat, kFloatBytes},  // floating point
    {2, Encoding::kSigned, 0},           // signed integer
    {3, Encoding::kUnsigned, 0},         // unsigned integer
    {4, Encoding::kUnsigned, 0},         // enumerated
    {5, Encoding::kUnsigned, 0},         // bit-enumerated
    {6, Encoding::kUnsigned, 0},         // index into an item array
    {8, Encoding::kLatin1, 0},           // text, size in characters
    {11, Encoding::kDate, kDateBytes},   // date
};

// The HART strings, which travel as packed ASCII; other texts go as Latin-1.
constexpr std::string_view kPackedAsciiTexts[] = {names::tag, names::descriptor, names::message};

constexpr std::uint8_t kByteMask = 0xFF;

// Where one item sits in the data field. Consecutive masked items share one byte until a mask
// overlaps the bits already taken.
struct Slot {
  const DDDataItem* item;
  std::string name;  // empty for a constant
  std::size_t offset;
  std::uint8_t mask;  // 0: the item has its bytes to itself
  WireType type;
};

struct Layout {
  std::vector<Slot> slots;
  std::size_t bytes = 0;
};

std::string Position(std::size_t index) { return "item " + std::to_string(index + 1); }

bool IsConstant(const DDDataItem& item) { return item.Type() == host::kDataItemConstant; }

const std::string& ReferenceName(const DDDataItem& item, std::size_t index) {
  if (item.Type() != host::kDataItemReference) throw DataError(Position(index) + " is neither a reference nor a constant");
  if (!item.Reference()) throw DataError(Position(index) + " refers to nothing");
  return item.Reference()->Name();
}

std::uint8_t ConstantByte(const DDDataItem& item, std::size_t index) {
  // A constant without a value is taken as 0.
  const auto value = item.Constant().value_or(0);
  if (value < 0 || value > kByteMask)
    throw DataError(Position(index) + ": constant " + std::to_string(value) + " does not fit one byte");
  return static_cast<std::uint8_t>(value);
}

std::uint8_t MaskOf(const DDDataItem& item, std::size_t index) {
  // A constant never shares a byte, whatever mask it carries.
  const auto mask = IsConstant(item) ? 0 : item.Mask().value_or(0);
  if (mask < 0 || mask > kByteMask) throw DataError(Position(index) + ": mask " + std::to_string(mask) + " is no byte mask");
  return static_cast<std::uint8_t>(mask);
}

Layout LayOut(DataItems items, ItemValues& values) {
  Layout layout;
  std::uint8_t taken = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = *items[i];
    const auto mask = MaskOf(item, i);
    const auto name = IsConstant(item) ? std::string() : ReferenceName(item, i);
    // `taken` holds the mask bits already used in the last byte. Masks 0x0F then 0xF0 share one
    // byte, and taken becomes 0xFF; a following 0x01 overlaps and opens a new byte. An unmasked
    // item or a constant sets taken to 0, so no later mask joins across it.
    if (mask != 0 && taken != 0 && (taken & mask) == 0) {
      layout.slots.push_back({&item, name, layout.bytes - 1, mask, {}});
      taken |= mask;
      continue;
    }
    // Masked items and constants keep the default wire type; only unmasked references take the
    // variable's type.
    const auto type = mask != 0 || name.empty() ? WireType{} : WireTypeOf(name, *values.Type(name));
    layout.slots.push_back({&item, name, layout.bytes, mask, type});
    layout.bytes += type.ByteCount();
    taken = mask;
  }
  return layout;
}

std::uint8_t MaskedBits(const DDValue& value, std::uint8_t mask, const std::string& name) {
  const auto n = WholeOf(value);
  // The value moves up to the mask's lowest set bit: with mask 0x30, 2 becomes 0x20, while 4
  // becomes 0x40 and is refused. A non-integer, or an integer outside 0 to 255, becomes all ones,
  // which the same check refuses.
  const auto bits = n && *n >= 0 && *n <= kByteMask ? static_cast<unsigned>(*n) << std::countr_zero(mask) : ~0u;
  if ((bits & ~unsigned{mask}) != 0) throw DataError(name + ": the value does not fit its bits of the shared byte");
  return static_cast<std::uint8_t>(bits);
}

}  // namespace

DataItems ItemsOf(const host::DDDataItemList& list) { return DataItems(list.begin(), list.end()); }

bool IsIndexItem(const DDDataItem& item) { return item.IndexFlag().value_or(false); }

DataItems ReplyDataItems(const host::DDDataItemList& reply) {
  const auto items = ItemsOf(reply);
  const auto name = [&](std::size_t i) { return items[i]->Reference() ? items[i]->Reference()->Name() : ""; };
  if (items.size() < 2 || name(0) != names::response_code || name(1) != names::device_status)
    throw DataError("the reply items do not start with response_code and device_status");
  return items.subspan(2);
}

bool CarriesData(const host::DDCommand& command, int response_code) {
  constexpr std::int32_t kLastWarningClass = 2;  // response-code classes: 0 success, 1 and 2 warnings
  // A code the command declares decides by its class: classes 0 to 2 carry data, a higher class or
  // none does not.
  if (command.ResponseCodes())
    for (const auto& declared : *command.ResponseCodes())
      if (declared->Value() == response_code) return declared->Type() && *declared->Type() <= kLastWarningClass;
  // Undeclared codes are range-checked before narrowing: 270 would narrow to 14, a warning, but is
  // refused here.
  return response_code == kResponseSuccess ||
         (response_code > 0 && response_code < kCommErrorFlag && IsWarningCode(static_cast<std::uint8_t>(response_code)));
}

WireType WireTypeOf(const std::string& name, const host::DDVarType& type) {
  const auto* known = std::find_if(std::begin(kKindEncodings), std::end(kKindEncodings),
                                   [&](const KindEncoding& k) { return type.Kind() == k.kind; });
  if (known == std::end(kKindEncodings)) throw DataError(name + ": its type cannot be carried in a frame");
  // Among texts, only tag, descriptor and message go as packed ASCII.
  const bool packed = known->encoding == Encoding::kLatin1 &&
                      std::find(std::begin(kPackedAsciiTexts), std::end(kPackedAsciiTexts), name) !=
                          std::end(kPackedAsciiTexts);
  // A negative or absent size counts as 0 instead of wrapping to a huge size_t.
  const auto own_size = static_cast<std::size_t>(std::max<std::int16_t>(type.Size().value_or(0), 0));
  return {packed ? Encoding::kPackedAscii : known->encoding, known->fixed_size != 0 ? known->fixed_size : own_size};
}

std::size_t ItemBytes(DataItems items, ItemValues& values) { return LayOut(items, values).bytes; }

Bytes EncodeItems(DataItems items, ItemValues& values) {
  const auto layout = LayOut(items, values);
  Bytes out;
  out.reserve(layout.bytes);
  for (std::size_t i = 0; i < layout.slots.size(); ++i) {
    const auto& slot = layout.slots[i];
    // Constants write their byte and unmasked values their wire form. A masked slot whose offset
    // is the next free position opens a new byte, and one sharing that byte is ORed into the last
    // byte written.
    if (slot.name.empty())
      out.push_back(ConstantByte(*slot.item, i));
    else if (slot.mask == 0)
      PutValue(out, values.Value(slot.name), slot.type, slot.name);
    else if (slot.offset == out.size())
      out.push_back(MaskedBits(values.Value(slot.name), slot.mask, slot.name));
    else
      out.back() |= MaskedBits(values.Value(slot.name), slot.mask, slot.name);
  }
  return out;
}

std::size_t DecodeItems(DataItems items, ByteView data, ItemValues& values) {
  const auto layout = LayOut(items, values);
  // Checking the total length up front keeps every slot's subspan inside data.
  if (data.size() < layout.bytes)
    throw DataError("data of " + std::to_string(data.size()) + " bytes is shorter than the " +
                    std::to_string(layout.bytes) + " its items take");
  std::vector<std::pair<std::string, DDValue>> decoded;
  for (std::size_t i = 0; i < layout.slots.size(); ++i) {
    const auto& slot = layout.slots[i];
    const auto bytes = data.subspan(slot.offset, slot.type.ByteCount());
    if (slot.name.empty()) {
      if (const auto expected = ConstantByte(*slot.item, i); bytes[0] != expected)
        throw DataError(Position(i) + ": constant " + std::to_string(expected) + " expected, " +
                        std::to_string(bytes[0]) + " received");
    } else if (slot.mask != 0) {
      // Byte 0xA5 with mask 0x30 gives 0x20, shifted down by 4 to 2.
      decoded.emplace_back(slot.name, (bytes[0] & slot.mask) >> std::countr_zero(slot.mask));
    } else {
      decoded.emplace_back(slot.name, GetValue(bytes, slot.type, slot.name));
    }
  }
  // Values are stored only after every slot has decoded, so a fault leaves ItemValues untouched.
  for (auto& [name, value] : decoded) values.Store(name, std::move(value));
  return layout.bytes;
}

}  // namespace ddc::hart
