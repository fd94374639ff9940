// ddc fleet.

#include "fleet.h"

#include <map>
#include <mutex>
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
  // Splits the text on newlines and joins the pieces with "; ", so a command's several lines fit
  // one cell of its row: "a\nb\n" gives "a; b", and empty output gives an empty string.
  std::string joined;
  std::istringstream in(printed.str());
  for (std::string line; std::getline(in, line);) joined += (joined.empty() ? "" : "; ") + line;
  return joined;
}

int OverFleet(const FleetOptions& options, const ConnectionWork& work, std::ostream& out) {
  // Both options are refused before the device list is read or any device is reached, because each
  // one describes a single device and the list supplies many.
  if (options.link.state) throw Refusal("--state keeps one simulated transmitter; a fleet's devices are in its list");
  if (options.link.stats) throw Refusal("--stats counts the exchanges of one device, not of a fleet");
  // Each device gets work on its own connection, with at most per_gateway at once on one HART-IP
  // gateway; rows then holds one result for each device.
  const auto rows = RunOnDevices(ReadDeviceList(options.devices), options.per_gateway, options.link, work);
  if (options.json) PrintJson(FleetJson(rows), out);
  else out << FleetCsv(rows);
  // The exit code is the worst of all the rows, so one failed device fails the whole command even
  // though every row is printed.
  return WorstExitCode(rows);
}

// The files of a fleet command in one folder, one a device: DIR/LONG_ADDRESS.EXTENSION, and
// LONG_ADDRESS-2... for a device whose long address another one of the list had first (simulated
// devices behind different gateways, or one device listed under two addresses).
class FilesIn {
 public:
  // extension_ keeps only the pointer, so the text must outlive this object; the callers here pass
  // string literals.
  FilesIn(std::filesystem::path folder, const char* extension) : folder_(std::move(folder)), extension_(extension) {}

  std::filesystem::path For(const FleetRow& row) {
    // Called for each row and outside the lock; create_directories does nothing when the folder
    // already exists.
    std::filesystem::create_directories(folder_);
    // Devices run at once, so the counter map is shared between threads and must be guarded.
    const std::lock_guard lock(mutex_);
    // Counts the uses of each long address: the first device with address A gets A.json, the
    // second A-2.json and the third A-3.json.
    const int taken = ++taken_[row.long_address];
    return folder_ / (row.long_address + (taken > 1 ? "-" + std::to_string(taken) : "") + extension_);
  }

 private:
  std::filesystem::path folder_;
  const char* extension_;
  std::mutex mutex_;
  std::map<std::string, int> taken_;
};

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
        // before keeps what is needed to tell later which values changed; the writes are checked
        // and sent in order, as ddc write does them.
        const auto before = WriteOn(connection, assignments, options.lang);
        // Runs after the writes, so the check sees the state of the device they left.
        RefuseCodesUnlockingNothing(host, assignments);
        return "changed " + ValuesText(host, ChangedSince(host, before), options.lang);
      },
      out);
}

int RunFleetConfigSave(const FleetOptions& options, const std::filesystem::path& folder, std::ostream& out) {
  FilesIn files(folder, ".json");
  return OverFleet(
      options,
      [&](Connection& connection, FleetRow& row) {
        std::ostringstream printed;
        // Saves to this device's own file; what the save prints is captured and collapsed into the
        // row's text.
        ConfigSaveOn(connection, files.For(row), printed);
        return OneLine(printed);
      },
      out);
}

int RunFleetReport(const FleetOptions& options, const std::filesystem::path& folder, std::ostream& out) {
  FilesIn files(folder, ".html");
  return OverFleet(
      options,
      [&](Connection& connection, FleetRow& row) {
        // The report goes to this device's own HTML file, in the fleet's language.
        ReportOptions report{files.For(row), std::nullopt, options.lang};
        std::ostringstream printed;
        ReportOn(connection, report, printed);
        return OneLine(printed);
      },
      out);
}

}  // namespace ddc::tool
