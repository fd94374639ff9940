#pragma once
// ddc table read and ddc table write: the linearisation table's two methods, shown as they go as
// ddc run shows a run, then the table. They throw on failure, a Refusal when nothing was sent.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

// Uploads the table; writes it as CSV (with the units in its header) and as an SVG plot when
// asked, else shows it. JSON: {"level_unit", "volume_unit", "status", "points": [{"level", "volume"}, ...]}.
void RunTableRead(const DeviceOptions& device, const std::optional<std::filesystem::path>& csv,
                  const std::optional<std::filesystem::path>& plot, const std::string& lang, bool json,
                  std::ostream& out);
// Downloads the table of a CSV file, checked whole before anything is sent: a table that is no
// rising curve is a Refusal unless forced, and then written after its warning. Ends with what
// was written ("32 points written; ...").
void RunTableWrite(const DeviceOptions& device, const std::filesystem::path& csv, bool force, const std::string& lang,
                   std::ostream& out);

}  // namespace ddc::tool
