#pragma once
// ddc fleet read, write, config save and report: one command over every device of a list, many at
// once, one result row a device as CSV or JSON. Each returns the exit code of the worst row.

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/fleet.h"

namespace ddc::tool {

struct FleetOptions {
  std::filesystem::path devices;  // the device list (see ParseDeviceList)
  std::size_t per_gateway = kDefaultPerGateway;
  bool json = false;
  std::string lang = "en";
  DeviceOptions link;  // how each device is reached, but for its URI
};

// Each device's values of the variables, as NAME=VALUE UNIT joined by "; ".
int RunFleetRead(const FleetOptions& options, const std::vector<std::string>& names, std::ostream& out);
// The same writes to each device, as ddc write checks and makes them; the values that changed.
int RunFleetWrite(const FleetOptions& options, const std::vector<std::string>& assignments, std::ostream& out);
// Each device's configuration into folder/LONG_ADDRESS.json (the folder made when missing; a long
// address a device of the list had before gets -2, -3, ...).
int RunFleetConfigSave(const FleetOptions& options, const std::filesystem::path& folder, std::ostream& out);
// Each device's report into folder/LONG_ADDRESS.html.
int RunFleetReport(const FleetOptions& options, const std::filesystem::path& folder, std::ostream& out);

}  // namespace ddc::tool
