#pragma once
// ddc items, ddc show and ddc dump: the description's items as the component builds them. Each
// writes its whole result to out and throws on failure; the caller prints out only on success.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

// The registered items (of one kind, if given) in registration order, then counts per kind.
void RunItems(std::optional<std::int32_t> kind, std::ostream& out);
// One item of any kind, computed against the given values (over the device's, with a device):
// readable, or as its dump object.
void RunShow(const std::string& name, bool as_json, const std::vector<std::string>& settings,
             const std::optional<DeviceOptions>& device, std::ostream& out);
// Every item computed against the given values (over the device's, with a device), as one JSON
// document.
void RunDump(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device, std::ostream& out);

}  // namespace ddc::tool
