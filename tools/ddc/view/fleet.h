#pragma once
// Many devices at once: the device list file, the sessions each link takes at a time, one thread
// a session, and one result row per device as CSV or JSON.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"
#include "json_export.h"

namespace ddc::tool {

// A device list holds at most this many devices, in at most this many bytes.
inline constexpr std::size_t kMaxFleetDevices = 10'000;
inline constexpr std::size_t kMaxDeviceListBytes = std::size_t{1} << 20;
// Sessions at once on one HART-IP gateway unless told: what a gateway allows by default.
inline constexpr std::size_t kDefaultPerGateway = 4;

// The devices of a list: one device URI a line, its address behind the link after '#'
// (hartip://HOST:PORT#poll=3); blank lines, and lines whose first other character is '#', are
// skipped; spaces around a URI are dropped. Refusal, naming the line, for a URI given twice, and
// for a list that is empty or over its bounds.
std::vector<std::string> ParseDeviceList(std::string_view text);
// The file's list; Refusal, naming the file, for one that cannot be read or is refused.
std::vector<std::string> ReadDeviceList(const std::filesystem::path& file);

// The link a device URI reaches: the URI without the device's address.
std::string_view LinkOf(std::string_view uri);
// The sessions a link takes at once: per_gateway on a HART-IP gateway, one on a serial loop (one
// transaction at a time on the wire) and on the simulated transmitter in the process.
std::size_t SessionsOn(std::string_view link, std::size_t per_gateway);

// What became of one device.
struct FleetRow {
  std::string uri;
  std::string long_address;  // as far as the device was reached
  std::string tag;
  std::string result;  // what was done, or the error
  int exit_code = 0;
};

// Does the work on one device, filling in its long address and tag as it learns them; what it
// returns is the row's result. What it throws is the row's error, with the exit code it makes.
using DeviceWork = std::function<std::string(const std::string& uri, FleetRow& row)>;

// Runs the work on every device, each device in a session of its own, at most SessionsOn sessions
// at once on each link; one device's failure leaves the others to run. The rows in the list's order.
std::vector<FleetRow> RunFleet(const std::vector<std::string>& devices, std::size_t per_gateway,
                               const DeviceWork& work);

// The work on one device's open connection, its long address and tag already in its row; what it
// returns is the row's result.
using ConnectionWork = std::function<std::string(Connection& connection, FleetRow& row)>;

// RunFleet, each device opened as `link` says but at its own URI, its long address and tag read
// first.
std::vector<FleetRow> RunOnDevices(const std::vector<std::string>& devices, std::size_t per_gateway,
                                   const DeviceOptions& link, const ConnectionWork& work);

// What fleet read makes of a device: NAME=VALUE UNIT of each variable, joined by "; ". Refusal for
// a name that is no variable, before the device is asked.
std::string ReadValues(Connection& connection, const std::vector<std::string>& names, const std::string& lang);
// The same for the variables that changed since before.
std::string ValuesText(refhost::ReferenceHost& host, const std::vector<std::string>& names, const std::string& lang);

// 0 when every device is done, else the highest exit code of a row.
int WorstExitCode(const std::vector<FleetRow>& rows);
// The line uri,long_address,tag,exit_code,result, then one line a row, quoted where needed.
std::string FleetCsv(const std::vector<FleetRow>& rows);
// {"devices": [{"uri", "long_address", "tag", "exit_code", "result" or "error"}], "exit_code"}.
Json FleetJson(const std::vector<FleetRow>& rows);

}  // namespace ddc::tool
