/*
 * Runs work over many devices taken from a device list. ParseDeviceList and ReadDeviceList turn
 * the list into distinct URIs. RunFleet groups them by the link before '#' and starts SessionsOn
 * threads per link, which pull devices from a shared counter; each device's result or error is
 * written to its own row. RunOnDevices opens a Connection per device and reads its tag first, and
 * the remaining functions turn values and rows into text, CSV or JSON.
 */
#include "fleet.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "ddc/component.h"
#include "device_view.h"
#include "exit_codes.h"
#include "host/device/identity.h"
#include "host/discovery/scan.h"
#include "host/files/bounded_file.h"
#include "refusal.h"
#include "table_csv.h"
#include "text_helpers.h"

namespace ddc::tool {

namespace {

// A comment and the address inside a URI both use '#'; only a trimmed line that starts with it is
// a comment.
constexpr char kComment = '#';
constexpr char kAddressStart = '#';
constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kHartIpSchemes[] = {"hartip://", "hartip+udp://"};

// Runs work(i) for each of the indices, on `sessions` threads that take them in turn.
void RunOn(const std::vector<std::size_t>& indices, std::size_t sessions, const std::function<void(std::size_t)>& work,
           std::vector<std::jthread>& threads) {
  // The link's threads share this counter and each takes the next index with an atomic increment,
  // so no index runs twice; the counter is captured by value so it outlives RunOn while the
  // threads still run.
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  // There are never more threads than devices: 4 sessions on a gateway with 2 devices start 2
  // threads.
  for (std::size_t t = 0; t < std::min(sessions, indices.size()); ++t)
    threads.emplace_back([&indices, &work, next] {
      for (auto i = (*next)++; i < indices.size(); i = (*next)++) work(indices[i]);
    });
}

// The device's long address and tag into its row.
void Identify(Connection& connection, FleetRow& row) {
  // Asks the device for the tag before the long address and tag are read out of the host as text.
  connection.Run([&] { connection.ReadFor([] {}, {names::tag}); });
  row.long_address = discovery::LongAddressText(refhost::LongAddressOf(connection.Host()));
  row.tag = TagText(connection.Host());
}

Refusal ListTooLarge() {
  return Refusal("a device list is at most " + std::to_string(kMaxDeviceListBytes >> 20) + " MiB");
}

}  // namespace

std::vector<std::string> ParseDeviceList(std::string_view text) {
  if (text.size() > kMaxDeviceListBytes) throw ListTooLarge();
  std::vector<std::string> devices;
  std::set<std::string, std::less<>> seen;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    // When the last line has no '\n', find returns npos, which is clamped to the text's end.
    const auto end = std::min(text.find('\n', start), text.size());
    const auto line = Trimmed(text.substr(start, end - start), kBlanks);
    start = end + 1;
    // The count is taken before blank and comment lines are skipped, so the numbers in errors
    // match the file's lines.
    ++number;
    if (line.empty() || line.front() == kComment) continue;
    // Duplicates are compared after trimming, so "a" and " a " name the same device.
    if (!seen.emplace(line).second)
      throw Refusal("line " + std::to_string(number) + ": device " + std::string(line) + " is listed twice");
    // This is checked before adding, so exactly kMaxFleetDevices entries are accepted and the next
    // one is refused.
    if (devices.size() == kMaxFleetDevices)
      throw Refusal("a device list holds at most " + std::to_string(kMaxFleetDevices) + " devices");
    devices.emplace_back(line);
  }
  if (devices.empty()) throw Refusal("the device list names no device");
  return devices;
}

std::vector<std::string> ReadDeviceList(const std::filesystem::path& file) {
  try {
    return ParseDeviceList(files::ReadBoundedFile(file, kMaxDeviceListBytes));
  } catch (const files::FileTooLarge&) {
    // Each failure becomes a Refusal that names the file; a parsing Refusal keeps its message
    // after the file name.
    throw Refusal(file.string() + ": " + ListTooLarge().what());
  } catch (const files::FileError&) {
    throw Refusal("cannot read device list " + file.string());
  } catch (const Refusal& refusal) {
    throw Refusal(file.string() + ": " + refusal.what());
  }
}

std::string_view LinkOf(std::string_view uri) { return uri.substr(0, uri.find(kAddressStart)); }

std::size_t SessionsOn(std::string_view link, std::size_t per_gateway) {
  const bool gateway = std::any_of(std::begin(kHartIpSchemes), std::end(kHartIpSchemes),
                                   [&](std::string_view scheme) { return link.starts_with(scheme); });
  return gateway ? per_gateway : 1;
}

std::vector<FleetRow> RunFleet(const std::vector<std::string>& devices, std::size_t per_gateway,
                               const DeviceWork& work) {
  // Rows are sized up front, so each thread writes only its own row, and the distinct indices need
  // no lock.
  std::vector<FleetRow> rows(devices.size());
  const std::function<void(std::size_t)> one = [&](std::size_t i) {
    rows[i].uri = devices[i];
    try {
      rows[i].result = work(devices[i], rows[i]);
    } catch (const std::exception& error) {
      // A failure is kept in the row instead of leaving the thread, so the other devices go on; a
      // row that succeeds keeps exit code 0.
      rows[i].result = error.what();
      rows[i].exit_code = ExitCodeOf(error);
    }
  };
  std::map<std::string_view, std::vector<std::size_t>> by_link;
  for (std::size_t i = 0; i < devices.size(); ++i) by_link[LinkOf(devices[i])].push_back(i);
  {
    std::vector<std::jthread> threads;
    for (const auto& [link, indices] : by_link) RunOn(indices, SessionsOn(link, per_gateway), one, threads);
  }
  return rows;
}

std::vector<FleetRow> RunOnDevices(const std::vector<std::string>& devices, std::size_t per_gateway,
                                   const DeviceOptions& link, const ConnectionWork& work) {
  return RunFleet(devices, per_gateway, [&](const std::string& uri, FleetRow& row) {
    auto device = link;
    device.device = uri;
    Connection connection(CreateDataModel(), device);
    Identify(connection, row);
    return work(connection, row);
  });
}

std::string ValuesText(refhost::ReferenceHost& host, const std::vector<std::string>& names, const std::string& lang) {
  std::string text;
  for (const auto& name : names) {
    const auto view = ViewOf(host, name, lang);
    text += (text.empty() ? "" : "; ") + name + "=" + view.value + (view.unit.empty() ? "" : " " + view.unit);
  }
  return text;
}

std::string ReadValues(Connection& connection, const std::vector<std::string>& names, const std::string& lang) {
  auto& host = connection.Host();
  // Every name is checked before Run, so an unknown one is refused without asking the device.
  for (const auto& name : names)
    if (!host.Find(name, host::kVariableKind)) throw Refusal("no variable " + name);
  connection.Run([&] {
    connection.ReadFor([&] { ValuesText(host, names, lang); }, names);
  });
  // The text is made again after the run, from the values the host holds once the reads are done.
  return ValuesText(host, names, lang);
}

int WorstExitCode(const std::vector<FleetRow>& rows) {
  int worst = exit_code::kDone;
  for (const auto& row : rows) worst = std::max(worst, row.exit_code);
  return worst;
}

std::string FleetCsv(const std::vector<FleetRow>& rows) {
  std::string csv = "uri,long_address,tag,exit_code,result\n";
  for (const auto& row : rows)
    csv += CsvField(row.uri) + ',' + CsvField(row.long_address) + ',' + CsvField(row.tag) + ',' +
           std::to_string(row.exit_code) + ',' + CsvField(row.result) + '\n';
  return csv;
}

Json FleetJson(const std::vector<FleetRow>& rows) {
  Json devices = Json::array();
  for (const auto& row : rows)
    devices.push_back({{"uri", row.uri},
                       {"long_address", row.long_address},
                       {"tag", row.tag},
                       {"exit_code", row.exit_code},
                       {row.exit_code == exit_code::kDone ? "result" : "error", row.result}});
  return {{"devices", std::move(devices)}, {"exit_code", WorstExitCode(rows)}};
}

}  // namespace ddc::tool
