#pragma once
// ddc methods, ddc help and ddc status: what a user finds the device's parts by.

#include <optional>
#include <ostream>
#include <string>

#include "tools/ddc/view/connection.h"

namespace ddc::tool {

// The methods a user runs, valid at the device's values: label, name, whether it needs an unlock
// code, and its help. JSON: {"methods": [{"name", "label", "help", "needs_unlock"}, ...]}.
void RunMethods(const DeviceOptions& device, const std::string& lang, bool json, std::ostream& out);

// The help of a variable, method or menu (see HelpJson), at the device's values when one is
// named, else at none. Refusal for a name that is none of these.
void RunHelp(const std::string& name, const std::optional<DeviceOptions>& device, const std::string& lang, bool json,
             std::ostream& out);

// What the status bar shows: connection, access level, device status, present error, refresh
// time; read from the device. JSON: StatusJson.
void RunStatus(const DeviceOptions& device, const std::string& lang, bool json, std::ostream& out);

}  // namespace ddc::tool
