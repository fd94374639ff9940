#pragma once
// ddc run: a method run on the device, shown as it goes (out is the terminal or a pipe): its texts,
// the table editor's status and progress, then the values that changed. It throws on failure, a
// Refusal when nothing was sent; the state file is written as for the other device commands.

#include <optional>
#include <ostream>
#include <string>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

// With fail_at (N[:KIND]), the simulated transmitter fails the run's Nth exchange. JSON, once the
// run completed: {"method", "completed": true, "shown": [line, ...], "changed": [variable with "was"]}.
void RunMethodCommand(const DeviceOptions& device, const std::string& method, const std::optional<std::string>& fail_at,
                      const std::string& lang, bool json, std::ostream& out);

}  // namespace ddc::tool
