#pragma once
// ddc watch: live values, read again and again until Ctrl-C or a count of readings.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

struct WatchOptions {
  std::vector<std::string> names;
  std::chrono::duration<double> interval{1.0};  // from the start of one reading to the next
  std::optional<std::size_t> count;             // readings, unbounded without
  bool csv = false;                             // the line "time,NAME (unit),...", then one per reading
};

// Reads the variables through the device, one line per reading with its UTC time, each line
// flushed as it is read, until SIGINT or SIGTERM (which end it as done) or count readings.
// Refusal for a name that is no variable, before anything is sent.
void RunWatchCommand(const DeviceOptions& device, const WatchOptions& watch, const std::string& lang, std::ostream& out);

}  // namespace ddc::tool
