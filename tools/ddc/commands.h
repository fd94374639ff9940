#pragma once
// The subcommands of ddc. Each writes its whole result to out and throws on failure; the
// caller prints out only on success.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "connection.h"

namespace ddc::tool {

// The identity answers; with icon_dir, also the two icons as BMP files there.
void RunIdentity(const std::optional<std::filesystem::path>& icon_dir, std::ostream& out);
// The registered items (of one kind, if given) in registration order, then counts per kind.
void RunItems(std::optional<std::int32_t> kind, std::ostream& out);
// One item of any kind, computed against the given values (over the device's, with a device):
// readable, or as its dump object.
void RunShow(const std::string& name, bool as_json, const std::vector<std::string>& settings,
             const std::optional<DeviceOptions>& device, std::ostream& out);
// Every item computed against the given values (over the device's, with a device), as one JSON
// document.
void RunDump(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device, std::ostream& out);
// Registers the component (or removes its registration) through its own entry points.
void RunRegistration(bool add, std::ostream& out);

}  // namespace ddc::tool
