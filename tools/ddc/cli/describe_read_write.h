#pragma once
// ddc describe, ddc read and ddc write: the device's values. Each opens the device as the options
// say, reads its data set and writes its result to out, as text or (json) one JSON document; it
// throws on failure, a Refusal when nothing was sent. The state file is written when the command
// has run to its end, also for a failure after the device was told something, never after a
// refusal.

#include <ostream>
#include <string>
#include <vector>

#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/device_view.h"

namespace ddc::tool {

// The identity, the measured values, then the menu tree with every variable's value, unit,
// validity and writability; a value the device keeps changing is marked live.
// JSON: {"identity", "measured": [variable, ...], "menu": [entry, ...], "not_read": {name: why}}.
void RunDescribe(const DeviceOptions& device, const std::string& menu, const std::string& lang, bool json,
                 std::ostream& out);
// Reads the variables through the device and shows them. JSON: {"variables": [variable, ...]}.
void RunRead(const DeviceOptions& device, const std::vector<std::string>& names, const std::string& lang, bool json,
             std::ostream& out);
// Checks every NAME=VALUE, then writes them in order; shows the values that changed.
// JSON: {"changed": [variable with "was", ...]}. RefusedNow after the write when the code written
// to the access code unlocks nothing.
void RunWrite(const DeviceOptions& device, const std::vector<std::string>& assignments, const std::string& lang,
              bool json, std::ostream& out);

// What ddc write and ddc fleet write share: checks every NAME=VALUE (Refusal before anything is
// sent), then writes them in order through the connection; the values the host held before.
Values WriteOn(Connection& connection, const std::vector<std::string>& assignments, const std::string& lang);
// RefusedNow when a code the assignments wrote to the access code unlocks nothing.
void RefuseCodesUnlockingNothing(refhost::ReferenceHost& host, const std::vector<std::string>& assignments);

}  // namespace ddc::tool
