#pragma once
// ddc config save, diff and load: a device's configuration as a file, two configurations
// compared, a file loaded into a device. They throw on failure, a Refusal when nothing was sent.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

struct ConfigOptions {
  bool with_identity = false;  // identity values loaded, and counted as differences
  bool json = false;           // the diff as JSON
  bool dry_run = false;        // the load's plan only
  std::string lang = "en";
};

// Reads the configuration from the device and writes it to file.
void RunConfigSave(const DeviceOptions& device, const std::filesystem::path& file, std::ostream& out);
// The same through a connection already open (a method run in it cannot be aborted by a signal).
void ConfigSaveOn(Connection& connection, const std::filesystem::path& file, std::ostream& out);
// Compares file a with file b, or with the device when there is no b; exit_code::kDone when they
// are equal, exit_code::kDifferent when not.
int RunConfigDiff(const DeviceOptions& device, const std::filesystem::path& a,
                  const std::optional<std::filesystem::path>& b, const ConfigOptions& options, std::ostream& out);
// Shows the plan, then (unless a dry run) writes it, reads back and shows what is left different.
void RunConfigLoad(const DeviceOptions& device, const std::filesystem::path& file, const ConfigOptions& options,
                   std::ostream& out);

}  // namespace ddc::tool
