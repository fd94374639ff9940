#pragma once
// Which field device behind a link the host takes, when a loop or a gateway holds several: the
// one at a polling address (command 0 in a short frame), the one with a tag (command 11 to the
// broadcast address), or the one at a long address (command 0 in a long frame). Once found, the
// host talks to its long address.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "host/hart/frame.h"

namespace ddc::refhost {

// The polling addresses of a HART revision-5 device: 0 alone on its loop, 1 to 15 in multidrop.
inline constexpr std::uint8_t kMaxPollingAddress = 15;
// A tag is 8 characters of packed ASCII.
inline constexpr std::size_t kMaxTagLength = 8;

struct AtPollingAddress {
  std::uint8_t address = 0;
  bool operator==(const AtPollingAddress&) const = default;
};
struct WithTag {
  std::string tag;
  // As the wire carries a tag: upper case, padded with blanks ("lt-101" is LT-101).
  bool operator==(const WithTag& other) const;
};
// A whole long address, as the wire carries it.
struct AtLongAddress {
  hart::Address address;
  bool operator==(const AtLongAddress& other) const { return address.SameDevice(other.address); }
};
// The device id alone: the manufacturer and device type are those the description describes.
struct WithDeviceId {
  std::uint32_t device_id = 0;
  bool operator==(const WithDeviceId&) const = default;
};

// Polling address 0 unless told: the only device of a point-to-point loop.
using DeviceChoice = std::variant<AtPollingAddress, WithTag, AtLongAddress, WithDeviceId>;

// For messages: "at polling address 3", "with tag LT-101", "at long address 26 e1 00a51c",
// "with device id 00a51c".
std::string Describe(const DeviceChoice& choice);
// The text after '#' that chooses the device: "poll=3", "tag=LT-101", "id=26e100a51c", "id=00a51c".
std::string FragmentOf(const DeviceChoice& choice);
// "poll=N" (0 to kMaxPollingAddress), "tag=TAG" (1 to kMaxTagLength characters), "id=HEX" (6 hex
// digits: the device id; 10: the long address). std::invalid_argument for any other text.
DeviceChoice ParseDeviceChoice(std::string_view fragment);

}  // namespace ddc::refhost
