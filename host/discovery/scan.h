#pragma once
// Finding the field devices on a link: command 0 with a short frame at each polling address, then
// the tag of each device that answered, asked by its long address.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/hart/frame.h"
#include "host/transport/transport.h"

namespace ddc::discovery {

// Revision-5 devices take polling addresses 0 to 15; later revisions 0 to 63.
inline constexpr std::uint8_t kLastRevision5Address = 15;
inline constexpr std::uint8_t kLastAddress = 63;
// A quick scan stops after this many silent addresses in a row: devices on a loop are usually
// numbered from 0 or 1 without gaps.
inline constexpr int kQuickScanSilentRun = 4;

struct ScanOptions {
  std::uint8_t last = kLastRevision5Address;
  bool quick = false;
  // Called before each address is polled: the address and the last one.
  std::function<void(std::uint8_t address, std::uint8_t last)> progress;
};

// What a device told of itself in its answer to command 0, and its tag.
struct FoundDevice {
  std::uint8_t polling_address = 0;
  hart::Address address;  // long
  std::uint16_t manufacturer = 0;  // revision 7 and later: the 16-bit code
  std::uint16_t device_type = 0;   // revision 7 and later: the expanded device type
  std::uint8_t universal_revision = 0;
  std::uint8_t device_revision = 0;
  std::string tag;
  // What went wrong with a device that answered: an identity or tag that could not be read.
  std::string problem;
};

struct ScanResult {
  std::vector<FoundDevice> devices;
  int polled = 0;  // the addresses asked, fewer than all when a quick scan stopped early
};

// The long address as ten hex digits: the manufacturer's six bits, the device type and the device id.
std::string LongAddressText(const hart::Address& address);

// TransportError when the link fails; a device that answers wrongly is listed with its problem.
ScanResult Scan(transport::Transport& link, const ScanOptions& options = {});

}  // namespace ddc::discovery
