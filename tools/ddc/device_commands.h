#pragma once
// The subcommands that work through the device. Each opens it as the options say, reads its data
// set and writes its result to out; it throws on failure, a Refusal when nothing was sent. The
// state file is written when the command has run to its end, also for a failure after the device
// was told something, never after a refusal.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "connection.h"

namespace ddc::tool {

// The identity, then the menu tree with every variable's value, unit, validity and writability.
void RunDescribe(const DeviceOptions& device, const std::string& menu, const std::string& lang, std::ostream& out);
// Reads the variables through the device and shows them.
void RunRead(const DeviceOptions& device, const std::vector<std::string>& names, const std::string& lang,
             std::ostream& out);
// Checks every NAME=VALUE, then writes them in order; shows the values that changed.
void RunWrite(const DeviceOptions& device, const std::vector<std::string>& assignments, const std::string& lang,
              std::ostream& out);

// The next are shown as they go (out is the terminal or a pipe): a method run with its texts,
// the table editor's status and progress, then the values that changed.
void RunMethodCommand(const DeviceOptions& device, const std::string& method, const std::optional<std::string>& fail_at,
                      const std::string& lang, std::ostream& out);
// Uploads the table; writes it as CSV and as an SVG plot when asked, else shows it.
void RunTableRead(const DeviceOptions& device, const std::optional<std::filesystem::path>& csv,
                  const std::optional<std::filesystem::path>& plot, const std::string& lang, std::ostream& out);
// Downloads the table of a CSV file, checked whole before anything is sent.
void RunTableWrite(const DeviceOptions& device, const std::filesystem::path& csv, const std::string& lang,
                   std::ostream& out);

}  // namespace ddc::tool
