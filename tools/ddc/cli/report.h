#pragma once
// ddc report: the configuration report of the device, as HTML on stdout or in a file, or as PDF.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

struct ReportOptions {
  std::optional<std::filesystem::path> html;
  std::optional<std::filesystem::path> pdf;
  std::string lang = "en";
};

// A PDF without Chromium installed fails before the device is asked, saying how to install it.
void RunReport(const DeviceOptions& device, const ReportOptions& options, std::ostream& out);
// The same through a connection already open (a method run in it cannot be aborted by a signal).
void ReportOn(Connection& connection, const ReportOptions& options, std::ostream& out);

}  // namespace ddc::tool
