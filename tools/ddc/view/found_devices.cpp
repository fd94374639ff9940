/*
 * Shows the devices a scan found as text rows or JSON objects. Describes matches each device
 * against this description: its manufacturer and device type must be entries of the matching
 * enumerated variables, and its device revision must be within the transmitter revision variable's
 * limits.
 */
#include "found_devices.h"

#include <algorithm>
#include <cstdio>

#include "columns.h"
#include "ddc/item_names.h"
#include "host/hart/values.h"

namespace ddc::tool {

namespace {

// Compares the value with the keys of the variable's enumeration; a code with no entry gives
// false.
bool IsEntry(refhost::ReferenceHost& host, const char* variable, std::uint16_t value) {
  const auto& entries = host.BuildVariable(variable)->Type()->EnumValues();
  return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == value; });
}

bool Within(refhost::ReferenceHost& host, const char* variable, std::uint8_t value) {
  return hart::WithinLimits(*host.BuildVariable(variable)->Type(), value);
}

std::string Hex(std::uint16_t code) {
  char text[8];
  // %02x pads to at least two digits, so 5 gives 0x05; 0xffff still fits the 8-byte buffer.
  std::snprintf(text, sizeof text, "0x%02x", static_cast<unsigned>(code));
  return text;
}

}  // namespace

bool Describes(refhost::ReferenceHost& host, const discovery::FoundDevice& device) {
  // A device with a problem is never described, and its codes are not checked.
  return device.problem.empty() &&
         IsEntry(host, names::manufacturer_id, device.manufacturer) &&
         IsEntry(host, names::device_type, device.device_type) &&
         Within(host, names::transmitter_revision, device.device_revision);
}

void PrintFound(refhost::ReferenceHost& host, const discovery::ScanResult& scan, std::ostream& out) {
  Columns columns;
  columns.Row({"poll", "long address", "manufacturer", "type", "revision", "tag", "described"});
  for (const auto& device : scan.devices) {
    if (!device.problem.empty()) {
      // A device with a problem shows only its polling address and the problem; the other columns
      // stay blank.
      columns.Row({std::to_string(device.polling_address), "", "", "", "", "", "no: " + device.problem});
      continue;
    }
    columns.Row({std::to_string(device.polling_address), discovery::LongAddressText(device.address),
                 Hex(device.manufacturer), Hex(device.device_type),
                 std::to_string(device.universal_revision) + "/" + std::to_string(device.device_revision), device.tag,
                 Describes(host, device) ? "yes" : "no"});
  }
  columns.Print(out);
  // Counts every device found, including those with a problem: 1 gives "device", any other count
  // gives "devices".
  out << scan.devices.size() << " device" << (scan.devices.size() == 1 ? "" : "s") << " at " << scan.polled
      << " polling addresses\n";
}

Json FoundJson(refhost::ReferenceHost& host, const discovery::ScanResult& scan) {
  Json devices = Json::array();
  for (const auto& device : scan.devices) {
    Json json = {{"polling_address", device.polling_address},
                 {"long_address", discovery::LongAddressText(device.address)},
                 {"manufacturer", device.manufacturer},
                 {"device_type", device.device_type},
                 {"universal_revision", device.universal_revision},
                 {"device_revision", device.device_revision},
                 {"tag", device.tag},
                 {"described", Describes(host, device)}};
    // "problem" is added only when there is one, and "described" is then false.
    if (!device.problem.empty()) json["problem"] = device.problem;
    devices.push_back(std::move(json));
  }
  return {{"devices", std::move(devices)}, {"polled", scan.polled}};
}

}  // namespace ddc::tool
