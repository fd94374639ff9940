#pragma once
// What a host shows of its device at a glance: the connection, the access level in words, the
// device status byte bit by bit, the present error and when the host last refreshed them.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "host/reference_host.h"
#include "json_export.h"

namespace ddc::tool {

// The variables the status shows besides the device status of every reply.
std::vector<std::string> StatusVariables();
// Those of them a status kept up to date reads each time: the access code and the present error,
// which the device or another host may change; the tag is read once.
std::vector<std::string> LiveStatusVariables();

// {"connection": {"device", "link", "tag", "device_id"},
//  "access": {"level", "text"},
//  "device_status": {"value", "bits": [{"bit", "name", "text", "help"}, ...]},
//  "error": {"code", "text"}, "refreshed"}
// level and name are the host's English words, text the same in lang, help the description's own
// text of the bit; refreshed is UTC in ISO 8601. A value the host does not hold is null.
Json StatusJson(refhost::ReferenceHost& host, const std::string& link, std::chrono::system_clock::time_point refreshed,
                std::string_view lang);

// ISO 8601 in UTC to the second ("2026-12-13T10:32:35Z") or the millisecond
// ("2026-12-13T10:32:35.250Z").
std::string UtcText(std::chrono::system_clock::time_point time, bool milliseconds = false);

}  // namespace ddc::tool
