// ddc fleet.

#include "fleet.h"

#include <sstream>

#include "config.h"
#include "describe_read_write.h"
#include "presentation.h"
#include "report.h"
#include "tools/ddc/view/device_view.h"

namespace ddc::tool {

namespace {

// What a command printed, its lines joined.
std::string OneLine(const std::ostringstream& printed) {
  std::string joined;
  std::istringstream in(printed.str());
  for (std::string line; std::getline(in, line);) joined += (joined.empty() ? "" : "; ") + line;
  return joined;
}

int OverFleet(const FleetOptions& options, const ConnectionWork& work, std::ostream& out) {
  if (options.link.state) throw Refusal("--state keeps one simulated transmitter; a fleet's devices are in its list");
  const auto rows = RunOnDevices(ReadDeviceList(options.devices), options.per_gateway, options.link, work);
  if (options.json) PrintJson(FleetJson(rows), out);
  else out << FleetCsv(rows);
  return WorstExitCode(rows);
}

// folder/LONG_ADDRESS.extension, the folder made first.
std::filesystem::path FileIn(const std::filesystem::path& folder, const FleetRow& row, const char* extension) {
  std::filesystem::create_directories(folder);
  return folder / (row.long_address + extension);
}

}  // namespace

int RunFleetRead(const FleetOptions& options, const std::vector<std::string>& names, std::ostream& out) {
  return OverFleet(
      options,
      [&](Connection& connection, FleetRow&) { return ReadValues(connection, names, options.lang); },
      out);
}

int RunFleetWrite(const FleetOptions& options, const std::vector<std::string>& assignments, std::ostream& out) {
  return OverFleet(
      options,
      [&](Connection& connection, FleetRow&) {
        auto& host = connection.Host();
        const auto before = WriteOn(connection, assignments, options.lang);
        RefuseCodesUnlockingNothing(host, assignments);
        return "changed " + ValuesText(host, ChangedSince(host, before), options.lang);
      },
      out);
}

int RunFleetConfigSave(const FleetOptions& options, const std::filesystem::path& folder, std::ostream& out) {
  return OverFleet(
      options,
      [&](Connection& connection, FleetRow& row) {
        std::ostringstream printed;
        ConfigSaveOn(connection, FileIn(folder, row, ".json"), printed);
        return OneLine(printed);
      },
      out);
}

int RunFleetReport(const FleetOptions& options, const std::filesystem::path& folder, std::ostream& out) {
  return OverFleet(
      options,
      [&](Connection& connection, FleetRow& row) {
        ReportOptions report{FileIn(folder, row, ".html"), std::nullopt, options.lang};
        std::ostringstream printed;
        ReportOn(connection, report, printed);
        return OneLine(printed);
      },
      out);
}

}  // namespace ddc::tool
