// ddc watch.

#include "watch.h"

#include <condition_variable>
#include <mutex>
#include <set>

#include "ddc/component.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/status_bar.h"
#include "tools/ddc/view/stop_signals.h"
#include "tools/ddc/view/table_csv.h"

namespace ddc::tool {

namespace {

// Set once by a stop signal; a wait for the next reading ends at once then.
class Stop {
 public:
  void Set() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  // Waits until the time; true when stopped meanwhile or before.
  bool WaitUntil(std::chrono::steady_clock::time_point time) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, time, [&] { return stopped_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopped_ = false;
};

std::string CsvHeader(refhost::ReferenceHost& host, const std::vector<std::string>& names, const std::string& lang) {
  std::string header = "time";
  for (const auto& name : names) {
    const auto unit = ViewOf(host, name, lang).unit;
    header += "," + CsvField(unit.empty() ? name : name + " (" + unit + ")");
  }
  return header;
}

std::string Reading(refhost::ReferenceHost& host, const WatchOptions& watch, const std::string& lang) {
  std::string line = UtcText(std::chrono::system_clock::now(), true);
  for (const auto& name : watch.names) {
    const auto view = ViewOf(host, name, lang);
    if (watch.csv) line += "," + CsvField(view.value);
    else line += "  " + view.label + " " + view.value + (view.unit.empty() ? "" : " " + view.unit);
  }
  return line;
}

}  // namespace

void RunWatchCommand(const DeviceOptions& device, const WatchOptions& watch, const std::string& lang, std::ostream& out) {
  const StopSignals signals;  // before any thread starts
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  for (const auto& name : watch.names)
    if (!host.Find(name, host::kVariableKind)) throw Refusal("no variable " + name);
  Stop stop;
  const StopOnSignal on_signal(signals, [&] { stop.Set(); });
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(watch.interval);
  std::vector<std::string> units;  // read once: they do not change while it watches
  for (const auto& name : watch.names)
    if (const auto unit = UnitVariableOf(host, name)) units.push_back(*unit);
  // A command that brings several watched values, or a value with its unit, reads them in one go.
  std::set<std::string> wanted(watch.names.begin(), watch.names.end());
  wanted.insert(units.begin(), units.end());
  connection.Run([&] {
    connection.Access().ReadEach(units, wanted);
    if (watch.csv) out << CsvHeader(host, watch.names, lang) << std::endl;
    auto next = std::chrono::steady_clock::now();
    for (std::size_t readings = 0; !watch.count || readings < *watch.count; ++readings) {
      if (readings > 0 && stop.WaitUntil(next)) break;
      next += interval;
      connection.Access().ReadEach(watch.names, wanted);
      out << Reading(host, watch, lang) << std::endl;
    }
  });
}

}  // namespace ddc::tool
