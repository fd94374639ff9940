#pragma once
// A saved configuration loaded into a device: the plan (what changes, in the order it is written),
// the writes, and the device read back and compared with the file afterwards.
//
// The order: a unit before the values in it (the unit relations), a variable before the ones its
// change refreshes (the refresh relations) and before the ones whose validity or writability its
// value decides (the description, built at the planned values), else the offline set's order; the
// table last, through its write method. A value in a unit that changes is written again after it,
// as a device may convert its values to their new unit.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config_diff.h"
#include "config_file.h"
#include "host/device/access.h"
#include "host/reference_host.h"
#include "method_run.h"
#include "table_editor.h"

namespace ddc::tool {

struct PlannedWrite {
  std::string name;
  host::DDValue value;
  ShownValue from;  // as the device holds it now, in the plan's language
  ShownValue to;
};

struct SkippedValue {
  std::string name;  // the table's write method for the table
  std::string why;
};

struct LoadPlan {
  std::vector<PlannedWrite> writes;  // in write order
  bool table = false;                // the table is written last
  // What the device takes only at an unlock code, while it is locked: the load is refused.
  std::vector<std::string> locked;
  // What is not loaded: identity values, values the device does not take at its settings.
  std::vector<SkippedValue> skipped;
};

// device is what the device holds now (ReadConfiguration). Refusal naming a value or point the
// device never takes (beyond its limits, no entry); nothing is sent.
LoadPlan PlanLoad(refhost::ReferenceHost& host, const TableEditor& editor, const Configuration& file,
                  const Configuration& device, bool with_identity, std::string_view lang = "en");

struct LoadResult {
  std::vector<std::string> written;  // the variables, in order
  bool table_written = false;
  ConfigDiff after;  // the file against the device read back
  // Each difference left after loading (values, then "table point N"), with why.
  std::vector<SkippedValue> remaining;
};

// RefusedNow, saying what the device takes only at an unlock code, while plan.locked is not empty.
void RequireUnlocked(refhost::ReferenceHost& host, const LoadPlan& plan);

// Writes the plan. RefusedNow, nothing written, while plan.locked is not empty. When the device
// refuses a write or the link fails, it stops there: DeviceError of that kind naming the value
// and what was written before it (RunAborted when the user aborted the table write). written is
// told each value once the device has taken it.
// ran is told of the table's run once it has ended, with why it failed when it did.
using Ran = std::function<void(const RunOutcome& run, const std::optional<std::string>& failure)>;
LoadResult Load(refhost::ReferenceHost& host, refhost::DeviceAccess& access, const TableEditor& editor,
                const Configuration& file, const LoadPlan& plan, std::chrono::system_clock::time_point now,
                const std::function<void(const std::string& written)>& written = {}, const Ran& ran = {});

}  // namespace ddc::tool
