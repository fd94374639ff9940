/*
 * Parses and prints the text after '#' that picks a device. ParseDeviceChoice chooses a parser by
 * prefix: PollingAddress, Tag or Id. Each one checks its text and throws std::invalid_argument
 * with a message that quotes the bad text. FragmentOf writes the same prefixes back, and Describe
 * renders a choice for messages. Both share Hex and LongAddressHex, so the hex that FragmentOf
 * prints is the hex that Id reads back.
 */
#include "host/device/addressing.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace ddc::refhost {

namespace {

constexpr std::string_view kPoll = "poll=";
constexpr std::string_view kTagPrefix = "tag=";
constexpr std::string_view kId = "id=";
constexpr std::size_t kDeviceIdDigits = 6;
constexpr std::size_t kLongAddressDigits = 10;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Lower-case hex, zero-padded to at least `digits` digits: Hex(0xa51c, 6) gives "00a51c".
// Seventeen chars hold the sixteen digits of any 64-bit value plus the terminator.
std::string Hex(std::uint64_t value, std::size_t digits) {
  char text[17];
  std::snprintf(text, sizeof text, "%0*llx", static_cast<int>(digits), static_cast<unsigned long long>(value));
  return text;
}

// Manufacturer id in bits 32 to 39, device type in bits 24 to 31, device id in the low bits,
// printed as ten digits. Manufacturer 0x26, type 0xe1 and id 0x00a51c give "26e100a51c".
std::string LongAddressHex(const hart::Address& address) {
  return Hex((std::uint64_t{address.manufacturer_id} << 32) | (std::uint64_t{address.device_type} << 24) |
                 address.device_id,
             kLongAddressDigits);
}

// from_chars must consume the whole text. Empty text, a sign, an overflow or trailing characters
// all throw. "0x12" parses only its "0" and is refused, as is text with surrounding blanks.
std::uint64_t Number(std::string_view text, int base, std::string_view what) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument(std::string(what) + " \"" + std::string(text) + "\" is no number");
  return value;
}

// Checked before narrowing to a byte, so "300" throws instead of wrapping to 44.
AtPollingAddress PollingAddress(std::string_view text) {
  const auto address = Number(text, 10, "polling address");
  if (address > kMaxPollingAddress)
    throw std::invalid_argument("polling address " + std::string(text) + " is outside 0 to " +
                                std::to_string(kMaxPollingAddress));
  return {static_cast<std::uint8_t>(address)};
}

// Only the length is checked here. Case and trailing blanks are kept as typed, and WithTag
// equality evens them out.
WithTag Tag(std::string_view text) {
  if (text.empty() || text.size() > kMaxTagLength)
    throw std::invalid_argument("a tag has 1 to " + std::to_string(kMaxTagLength) + " characters, not \"" +
                                std::string(text) + "\"");
  return {std::string(text)};
}

// The digit count, leading zeros included, picks the meaning: "00a51c" is a device id, while
// "a51c" parses but throws. Ten digits hold 40 bits, so the shift by 32 leaves exactly the
// manufacturer byte. Non-hex text fails in Number before the length is checked.
DeviceChoice Id(std::string_view text) {
  const auto bits = Number(text, 16, "device id");
  if (text.size() == kDeviceIdDigits) return WithDeviceId{static_cast<std::uint32_t>(bits)};
  if (text.size() != kLongAddressDigits)
    throw std::invalid_argument("id=" + std::string(text) + " is neither a device id (6 hex digits) nor a long "
                                "address (10 hex digits)");
  return AtLongAddress{hart::Address::Long(static_cast<std::uint8_t>(bits >> 32),
                                           static_cast<std::uint8_t>(bits >> 24),
                                           static_cast<std::uint32_t>(bits & 0xFFFFFF))};
}

// Upper-cases, then drops trailing blanks, so "lt-101  " becomes "LT-101". An all-blank tag
// becomes empty, because npos + 1 wraps to 0.
std::string AsSent(std::string tag) {
  for (auto& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  tag.erase(tag.find_last_not_of(' ') + 1);
  return tag;
}

}  // namespace

// Two tags are equal when they match after AsSent, whatever their case or trailing blanks.
bool WithTag::operator==(const WithTag& other) const { return AsSent(tag) == AsSent(other.tag); }

std::string Describe(const DeviceChoice& choice) {
  return std::visit(
      Overloaded{
          [](const AtPollingAddress& at) { return "at polling address " + std::to_string(at.address); },
          [](const WithTag& with) { return "with tag " + with.tag; },
          [](const AtLongAddress& at) { return "at long address " + LongAddressHex(at.address); },
          [](const WithDeviceId& with) { return "with device id " + Hex(with.device_id, kDeviceIdDigits); },
      },
      choice);
}

// The inverse of ParseDeviceChoice. A long address and a device id share "id=" and are told apart
// only by their 10 or 6 digits, which Hex's padding keeps.
std::string FragmentOf(const DeviceChoice& choice) {
  return std::visit(
      Overloaded{
          [](const AtPollingAddress& at) { return std::string(kPoll) + std::to_string(at.address); },
          [](const WithTag& with) { return std::string(kTagPrefix) + with.tag; },
          [](const AtLongAddress& at) { return std::string(kId) + LongAddressHex(at.address); },
          [](const WithDeviceId& with) { return std::string(kId) + Hex(with.device_id, kDeviceIdDigits); },
      },
      choice);
}

// Prefixes match case-sensitively, so "Poll=3" is refused. The message puts back the '#' that the
// caller stripped.
DeviceChoice ParseDeviceChoice(std::string_view fragment) {
  if (fragment.starts_with(kPoll)) return PollingAddress(fragment.substr(kPoll.size()));
  if (fragment.starts_with(kTagPrefix)) return Tag(fragment.substr(kTagPrefix.size()));
  if (fragment.starts_with(kId)) return Id(fragment.substr(kId.size()));
  throw std::invalid_argument("unknown device choice \"#" + std::string(fragment) +
                              "\": use #poll=N (0 to " + std::to_string(kMaxPollingAddress) +
                              "), #tag=TAG or #id=HEX");
}

}  // namespace ddc::refhost
