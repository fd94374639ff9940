/*
 * Discovers field devices by polling each short address from 0 up to the chosen last one with
 * command 0, then asking each device that answered for its tag by the long address its identity
 * reply gave. TakeIdentity must run before TakeTag, since the tag's command, its form and its
 * address come from the identity. A codec fault in either step keeps the device listed with its
 * problem. Transport errors are not caught here and end the scan.
 */
#include "host/discovery/scan.h"

#include <cstdio>

#include "ddc/hart_codes.h"
#include "host/hart/values.h"
#include "host/transport/master.h"

namespace ddc::discovery {

namespace {

constexpr std::uint8_t kReadTag = 13;       // packed tag, descriptor, date
constexpr std::uint8_t kReadLongTag = 20;   // revision 6 and later: 32 Latin-1 characters
constexpr std::uint8_t kFirstLongTagRevision = 6;
constexpr std::uint8_t kFirstExpandedRevision = 7;

// Offsets into command 0's data, after response code and device status.
constexpr std::size_t kTypeHigh = 1;  // revision 5 and 6: the manufacturer
constexpr std::size_t kTypeLow = 2;
constexpr std::size_t kUniversalRevision = 4;
constexpr std::size_t kDeviceRevision = 5;
constexpr std::size_t kDeviceId = 9;
constexpr std::size_t kIdentityReplyBytes = 12;
constexpr std::size_t kManufacturerCode = 17;  // revision 7 and later, 2 bytes
constexpr std::size_t kExpandedIdentityBytes = 19;

constexpr hart::WireType kTag{hart::Encoding::kPackedAscii, 8};
constexpr hart::WireType kLongTag{hart::Encoding::kLatin1, 32};

// Big-endian word from two bytes: 0x12 at `at` and 0x34 after it give 0x1234. Callers check the
// length through Answered first.
std::uint16_t ReplyWord(hart::ByteView data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

// The reply's data after the status bytes; FrameError unless the device answered with success.
hart::ByteView Answered(const hart::Frame& reply, std::size_t at_least) {
  // Warnings pass too, since such a reply still carries the command's data.
  const auto status = hart::StatusOf(reply);
  if (status.response_code != hart::kResponseSuccess && !hart::IsWarningCode(status.response_code))
    throw hart::FrameError("response code " + std::to_string(status.response_code));
  const auto data = hart::ByteView(reply.data).subspan(hart::kReplyStatusBytes);
  if (data.size() < at_least) throw hart::FrameError(std::to_string(data.size()) + " data bytes, too few");
  return data;
}

void TakeIdentity(const hart::Frame& reply, FoundDevice& found) {
  auto data = Answered(reply, kIdentityReplyBytes);
  found.universal_revision = data[kUniversalRevision];
  found.device_revision = data[kDeviceRevision];
  const auto id = static_cast<std::uint32_t>(data[kDeviceId] << 16 | data[kDeviceId + 1] << 8 | data[kDeviceId + 2]);
  found.address = hart::Address::Long(data[kTypeHigh], data[kTypeLow], id);
  const bool expanded = found.universal_revision >= kFirstExpandedRevision;
  // Revision 7 and later put a 16-bit device type in bytes 1 and 2 and the manufacturer code in
  // bytes 17 and 18, so only they need 19 bytes; earlier revisions read byte 1 as manufacturer and
  // byte 2 as type.
  if (expanded) data = Answered(reply, kExpandedIdentityBytes);
  found.device_type = expanded ? ReplyWord(data, kTypeHigh) : data[kTypeLow];
  found.manufacturer = expanded ? ReplyWord(data, kManufacturerCode) : data[kTypeHigh];
}

void TakeTag(transport::Master& master, FoundDevice& found) {
  // Revision 6 and later are asked with command 20 for the Latin-1 tag, earlier ones with command
  // 13 for the packed tag.
  const bool long_tag = found.universal_revision >= kFirstLongTagRevision;
  const auto type = long_tag ? kLongTag : kTag;
  const auto reply = master.Exchange(found.address, long_tag ? kReadLongTag : kReadTag);
  // A missing answer is a FrameError, so Poll lists the device with this problem rather than
  // dropping it.
  if (!reply) throw hart::FrameError("no answer to the tag's command");
  // Command 13's reply carries descriptor and date after the tag, so only the tag's own bytes are
  // decoded.
  const auto tag = hart::GetValue(Answered(*reply, type.ByteCount()).first(type.ByteCount()), type, "tag");
  found.tag = std::get<std::string>(tag.Get());
  // Trailing spaces are cut; for an all-space tag find_last_not_of returns npos, npos + 1 wraps to
  // 0, and the tag becomes empty.
  found.tag.erase(found.tag.find_last_not_of(' ') + 1);
}

// The device at the address, if one answers.
std::optional<FoundDevice> Poll(transport::Master& master, std::uint8_t address) {
  std::optional<FoundDevice> found;
  try {
    const auto reply = master.Exchange(hart::Address::Short(address), hart::kReadUniqueIdentifier);
    if (!reply) return std::nullopt;
    found.emplace().polling_address = address;
    TakeIdentity(*reply, *found);
    TakeTag(master, *found);
  } catch (const hart::CodecError& error) {
    if (!found) found.emplace().polling_address = address;
    found->problem = error.what();
  }
  return found;
}

}  // namespace

std::string LongAddressText(const hart::Address& address) {
  // Ten digits and the terminator fill the buffer: manufacturer 0x26, type 0x0A and id 0x123456
  // give "260a123456".
  char text[11];
  std::snprintf(text, sizeof text, "%02x%02x%06x", address.manufacturer_id & 0x3Fu, address.device_type,
                address.device_id & 0xFFFFFFu);
  return text;
}

ScanResult Scan(transport::Transport& link, const ScanOptions& options) {
  transport::Master master(link);
  ScanResult result;
  int silent = 0;
  for (int address = 0; address <= options.last; ++address) {
    // With a run of 4 and devices at 0 and 1, addresses 2 to 5 are silent, the loop breaks before
    // 6 and polled is 6.
    if (options.quick && silent == kQuickScanSilentRun) break;
    if (options.progress) options.progress(static_cast<std::uint8_t>(address), options.last);
    ++result.polled;
    auto found = Poll(master, static_cast<std::uint8_t>(address));
    // Any answer, even one with a problem, resets the silent run.
    silent = found ? 0 : silent + 1;
    if (found) result.devices.push_back(std::move(*found));
  }
  return result;
}

}  // namespace ddc::discovery
