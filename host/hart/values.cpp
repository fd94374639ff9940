/*
 * Converts between host DDValues and the bytes one value takes in a HART frame, chosen by a
 * WireType's encoding and size. PutValue and GetValue first check that the size suits the
 * encoding, then hand off to one put or get helper per encoding; every refusal is a DataError
 * prefixed with the value's name. Integers and floats are big-endian, text is padded with blanks
 * on the way out and has trailing blanks trimmed on the way back, and dates are three bytes of
 * day, month and years since 1900. The public number helpers also serve limit checks and the
 * wording of refusals.
 */
#include "host/hart/values.h"

#include <bit>
#include <chrono>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "ddc/device_layout.h"

namespace ddc::hart {

using host::DDValue;

namespace {

// A NaN always goes out as this one fixed bit pattern, whatever sign or payload the host's NaN
// carries.
constexpr std::uint32_t kNotANumber = 0x7FA00000;
// Packed ASCII carries only the characters kPackedFirst..kPackedLast, each sent as its low six
// bits.
constexpr std::uint8_t kPackedMask = 0x3F;
constexpr unsigned char kPackedFirst = 0x20;
constexpr unsigned char kPackedLast = 0x5F;
// The year travels as one byte counted from kYearBase, so 1900..2155 is all a date can hold.
constexpr int kYearBase = 1900;
constexpr int kLastYear = kYearBase + 255;
constexpr char kBlank = ' ';

[[noreturn]] void Refuse(const std::string& name, const std::string& why) { throw DataError(name + ": " + why); }

// Writes the low `size` bytes of bits, most significant first; a negative integer cast to unsigned
// comes out as its two's complement, so -2 in 2 bytes gives FF FE.
void PutBigEndian(Bytes& out, std::uint64_t bits, std::size_t size) {
  for (std::size_t i = size; i-- > 0;) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// Reads the bytes most significant first; an empty view gives 0.
std::uint64_t GetBigEndian(ByteView bytes) {
  std::uint64_t bits = 0;
  for (auto b : bytes) bits = bits << 8 | b;
  return bits;
}

void PutInteger(Bytes& out, const DDValue& value, const WireType& type, const std::string& name) {
  const auto n = WholeOf(value);
  if (!n) Refuse(name, "the value is not a whole number");
  const bool is_signed = type.encoding == Encoding::kSigned;
  const int bits = static_cast<int>(8 * type.size);
  // The range follows from the byte width: 2 signed bytes allow -32768..32767, 2 unsigned bytes
  // 0..65535. CheckSize has kept size within 1..kMaxIntegerBytes, so no shift reaches 64 bits.
  const std::int64_t low = is_signed ? -(std::int64_t{1} << (bits - 1)) : 0;
  const std::int64_t high = is_signed ? (std::int64_t{1} << (bits - 1)) - 1 : (std::int64_t{1} << bits) - 1;
  if (*n < low || *n > high)
    Refuse(name, std::to_string(*n) + " is outside " + std::to_string(low) + ".." + std::to_string(high) +
                     " of its " + std::to_string(type.size) + " bytes");
  PutBigEndian(out, static_cast<std::uint64_t>(*n), type.size);
}

// Sign-extends by hand when the top bit is set, subtracting 2^(8*size): for FF FE, bits is 65534,
// top is 0x8000, and 65534 - 65536 gives -2.
DDValue GetInteger(ByteView bytes, bool is_signed) {
  const auto bits = GetBigEndian(bytes);
  const auto top = std::uint64_t{1} << (8 * bytes.size() - 1);
  if (is_signed && (bits & top) != 0) return static_cast<std::int64_t>(bits) - static_cast<std::int64_t>(top << 1);
  return static_cast<std::int64_t>(bits);
}

void PutFloat(Bytes& out, const DDValue& value, const std::string& name) {
  const auto n = RealOf(value);
  if (!n) Refuse(name, "the value is not a number");
  // A finite value beyond FLT_MAX is refused rather than turned into infinity; infinities
  // themselves pass and go out as a float infinity.
  if (std::isfinite(*n) && std::fabs(*n) > FLT_MAX) Refuse(name, NumberText(*n) + " is outside the range of a float");
  const auto bits = std::isnan(*n) ? kNotANumber : std::bit_cast<std::uint32_t>(static_cast<float>(*n));
  PutBigEndian(out, bits, kFloatBytes);
}

// The float widens to double exactly, so the value read back is the float the device holds.
DDValue GetFloat(ByteView bytes) {
  return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(GetBigEndian(bytes))));
}

std::string TextOf(const DDValue& value, const std::string& name) {
  // An empty value becomes the empty text, which the text encoders then pad to all blanks.
  if (value.IsEmpty()) return {};
  if (!value.IsText()) Refuse(name, "the value is not text");
  return std::get<std::string>(value.Get());
}

void RefuseLonger(const std::string& name, std::size_t length, std::size_t size) {
  if (length > size)
    Refuse(name, "text of " + std::to_string(length) + " characters is longer than " + std::to_string(size));
}

std::string TrimmedBlanks(std::string text) {
  // For all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased and the result is empty.
  text.erase(text.find_last_not_of(kBlank) + 1);
  return text;
}

void PutPackedAscii(Bytes& out, const DDValue& value, const WireType& type, const std::string& name) {
  auto text = TextOf(value, name);
  // The length is checked on bytes before conversion; each byte of a multi-byte UTF-8 character
  // lies above kPackedLast and is refused in the loop.
  RefuseLonger(name, text.size(), type.size);
  for (auto& c : text) {
    // Lower-case letters are raised to upper case, since packed ASCII has none of its own.
    const auto upper = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper < kPackedFirst || upper > kPackedLast) Refuse(name, "a character cannot be sent in packed ASCII");
    c = static_cast<char>(upper);
  }
  text.resize(type.size, kBlank);
  // Four six-bit characters fill 24 bits, sent as three bytes; size is a multiple of 4 by
  // CheckSize, so text[i + k] stays in range. "AB" in size 4 packs 01 02 20 20 into 0x042820, sent
  // as 04 28 20.
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) group = group << 6 | (static_cast<std::uint8_t>(text[i + k]) & kPackedMask);
    PutBigEndian(out, group, 3);
  }
}

DDValue GetPackedAscii(ByteView bytes) {
  std::string text;
  for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
    const auto group = GetBigEndian(bytes.subspan(i, 3));
    for (int shift = 18; shift >= 0; shift -= 6) {
      const auto v = static_cast<std::uint8_t>(group >> shift & kPackedMask);
      // Sets bit 6 back when bit 5 is clear: 0x01 becomes 0x41 'A', while 0x20 stays a blank and
      // 0x3F stays '?', which undoes the packing for every character in 0x20..0x5F.
      text.push_back(static_cast<char>(v | ((~v & 0x20) << 1)));
    }
  }
  return TrimmedBlanks(std::move(text));
}

// UTF-8 has Latin-1's upper half as the two-byte sequences led by 0xC2 and 0xC3.
void PutLatin1(Bytes& out, const DDValue& value, const WireType& type, const std::string& name) {
  const auto text = TextOf(value, name);
  Bytes latin1;
  // Only a lead byte 0xC2 or 0xC3 followed by a continuation byte maps to one Latin-1 byte: C3 A9
  // gives (3 << 6) | 0x29 = 0xE9. The length is checked on the converted bytes, so "é" counts as
  // one character.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    const bool upper_half = (c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
                            (static_cast<std::uint8_t>(text[i + 1]) & 0xC0) == 0x80;
    if (c >= 0x80 && !upper_half) Refuse(name, "a character lies outside Latin-1");
    latin1.push_back(upper_half ? static_cast<std::uint8_t>((c & 0x03) << 6 | (text[++i] & 0x3F)) : c);
  }
  RefuseLonger(name, latin1.size(), type.size);
  latin1.resize(type.size, kBlank);
  out.insert(out.end(), latin1.begin(), latin1.end());
}

// Each byte from 0x80 up becomes its two-byte UTF-8 form: 0xE9 gives C3 A9.
DDValue GetLatin1(ByteView bytes) {
  std::string text;
  for (auto c : bytes) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
      continue;
    }
    text.push_back(static_cast<char>(0xC0 | c >> 6));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return TrimmedBlanks(std::move(text));
}

// Reads exactly `length` characters at `at` as a number; -1 when they are not all consumed, which
// the date checks then refuse.
int DatePart(const std::string& text, std::size_t at, std::size_t length) {
  int part = -1;
  const auto* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, first + length, part);
  return error == std::errc() && end == first + length ? part : -1;
}

void PutDate(Bytes& out, const DDValue& value, const std::string& name) {
  if (value.IsEmpty()) {
    out.insert(out.end(), kDateBytes, 0);
    return;
  }
  const auto text = TextOf(value, name);
  // Only the exact shape YYYY-MM-DD is parsed; any other text leaves all three parts at -1 and is
  // refused below.
  const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
  const int year = shaped ? DatePart(text, 0, 4) : -1;
  const int month = shaped ? DatePart(text, 5, 2) : -1;
  const int day = shaped ? DatePart(text, 8, 2) : -1;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  // date.ok() rejects days past the month's end, such as 2023-02-30; the year bound keeps year -
  // kYearBase within one byte.
  if (year < kYearBase || year > kLastYear || month < 1 || day < 1 || !date.ok())
    Refuse(name, "\"" + text + "\" is no calendar date YYYY-MM-DD from 1900 to 2155");
  // Day, month, then years since 1900: 2024-03-15 goes out as 0F 03 7C.
  out.push_back(static_cast<std::uint8_t>(day));
  out.push_back(static_cast<std::uint8_t>(month));
  out.push_back(static_cast<std::uint8_t>(year - kYearBase));
}

DDValue GetDate(ByteView bytes) {
  // Three zero bytes are the empty date, matching what PutDate sends for an empty value; other
  // bytes are formatted without checking that they form a real date.
  if (GetBigEndian(bytes) == 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", kYearBase + bytes[2], unsigned{bytes[1]}, unsigned{bytes[0]});
  return std::string(text);
}

// The sizes the encoders rely on: integers of 1..kMaxIntegerBytes, exactly kFloatBytes for a
// float, packed text in whole groups of four characters, non-empty Latin-1 text and exactly
// kDateBytes for a date; an encoding outside the switch fits nothing.
bool SizeFits(const WireType& type) {
  switch (type.encoding) {
    case Encoding::kUnsigned:
    case Encoding::kSigned: return type.size >= 1 && type.size <= kMaxIntegerBytes;
    case Encoding::kFloat: return type.size == kFloatBytes;
    case Encoding::kPackedAscii: return type.size > 0 && type.size % 4 == 0;
    case Encoding::kLatin1: return type.size > 0;
    case Encoding::kDate: return type.size == kDateBytes;
  }
  return false;
}

void CheckSize(const WireType& type, const std::string& name) {
  if (!SizeFits(type)) Refuse(name, "its type of size " + std::to_string(type.size) + " cannot be sent");
}

}  // namespace

std::optional<double> RealOf(const DDValue& value) {
  const auto number = value.AsNumber();
  if (!number) return std::nullopt;
  return std::visit([](auto n) { return static_cast<double>(n); }, *number);
}

std::optional<std::int64_t> WholeOf(const DDValue& value) {
  const auto number = value.AsNumber();
  if (!number) return std::nullopt;
  if (const auto* whole = std::get_if<std::int64_t>(&*number)) return *whole;
  // 2^63 is exact as a double, so real >= kTwoTo63 excludes it while -2^63 itself is allowed; 3.0
  // gives 3, while 3.5, infinities and NaN give nothing.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  const double real = std::get<double>(*number);
  if (!std::isfinite(real) || std::trunc(real) != real || real < -kTwoTo63 || real >= kTwoTo63) return std::nullopt;
  return static_cast<std::int64_t>(real);
}

// No limit, or a limit that is not a number, gives nothing.
std::optional<double> LowerLimit(const host::DDVarType& type) {
  const auto min = type.MinValue(device::kLimitRange);
  return min ? RealOf(*min) : std::nullopt;
}

std::optional<double> UpperLimit(const host::DDVarType& type) {
  const auto max = type.MaxValue(device::kLimitRange);
  return max ? RealOf(*max) : std::nullopt;
}

bool WithinLimits(const host::DDVarType& type, double value) {
  const auto low = LowerLimit(type), high = UpperLimit(type);
  // A missing limit bounds nothing on its side; a NaN compares false with both limits and so
  // counts as within.
  return !(low && value < *low) && !(high && value > *high);
}

// %.10g keeps ten significant digits and switches to exponent form for large values: 1e40 prints
// as 1e+40.
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

void PutValue(Bytes& out, const DDValue& value, const WireType& type, const std::string& name) {
  // CheckSize runs before the switch so each encoder may take its size as valid.
  CheckSize(type, name);
  switch (type.encoding) {
    case Encoding::kUnsigned:
    case Encoding::kSigned: return PutInteger(out, value, type, name);
    case Encoding::kFloat: return PutFloat(out, value, name);
    case Encoding::kPackedAscii: return PutPackedAscii(out, value, type, name);
    case Encoding::kLatin1: return PutLatin1(out, value, type, name);
    case Encoding::kDate: return PutDate(out, value, name);
  }
}

DDValue GetValue(ByteView bytes, const WireType& type, const std::string& name) {
  CheckSize(type, name);
  // The byte count must match exactly: a packed-ASCII type of 8 characters needs 6 bytes.
  if (bytes.size() != type.ByteCount())
    Refuse(name, std::to_string(bytes.size()) + " bytes given for " + std::to_string(type.ByteCount()));
  switch (type.encoding) {
    case Encoding::kUnsigned: return GetInteger(bytes, false);
    case Encoding::kSigned: return GetInteger(bytes, true);
    case Encoding::kFloat: return GetFloat(bytes);
    case Encoding::kPackedAscii: return GetPackedAscii(bytes);
    case Encoding::kLatin1: return GetLatin1(bytes);
    case Encoding::kDate: return GetDate(bytes);
  }
  // Reached only for an encoding outside the enumerators, which CheckSize has already refused.
  return {};
}

}  // namespace ddc::hart
