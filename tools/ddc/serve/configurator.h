#pragma once
// What the browser configurator does with the device, apart from HTTP: each request's answer as
// JSON, built through the same view layer the command line uses. One device, one host: requests
// take turns with it, and only one method runs at a time.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run_events.h"
#include "tools/ddc/view/config_load.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/json_export.h"
#include "tools/ddc/view/method_run.h"

namespace ddc::tool {

// A request the configurator answers with an HTTP status of its own: 400 for a malformed body,
// 404 for an unknown name, 409 while a method runs.
class ApiError : public std::runtime_error {
 public:
  // details: fields the error's answer carries besides "error".
  ApiError(int status, const std::string& what, Json details = Json::object())
      : std::runtime_error(what), status_(status), details_(std::move(details)) {}
  int Status() const { return status_; }
  const Json& Details() const { return details_; }

 private:
  int status_;
  Json details_;
};

// The device did not complete what it was asked: a table transfer ended early.
class DeviceFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kBadRequest = 400;
inline constexpr int kNotFound = 404;
inline constexpr int kConflict = 409;

// The run a configuration's load is followed as, by EventsOf: no method has this name.
inline constexpr const char* kConfigLoad = "configuration load";

// The operations that change the device (writes, runs, a load) are logged as changes by `by` (see
// ChangeLog), where the device's options name a change log.
// Besides ApiError, the operations throw RefusedNow for a value or table the device takes in
// another state, Refusal for one it never takes (nothing is sent for either), and HostError,
// TransportError or DeviceFailure when the device or its link fails.
class Configurator {
 public:
  // Opens the device and attaches it. Values are read as the page asks for what shows them.
  // listed: the device URIs the page may choose from, until a scan finds others.
  explicit Configurator(const DeviceOptions& device, const std::vector<std::string>& listed = {});
  ~Configurator();

  // Names, version, the device and its access level, where the menus start, the languages.
  Json Identity();
  // The description's top-level menus in registration order: [{"name", "label"}, ...].
  Json TopMenus(const std::string& lang);
  // The methods a user runs, valid now (see UserMethods).
  Json Methods(const std::string& lang);
  // What the status bar shows (see StatusJson).
  Json Status(const std::string& lang);
  // The page's own words in lang, and the languages offered with their names.
  Json Texts(const std::string& lang);
  // The languages offered: English, then those the description has texts in.
  const std::vector<std::string>& Languages() const { return languages_; }
  // The menu's label and its own entries, each variable with its value and state, reading what
  // the host does not hold current (all of it again on the user's refresh).
  enum class Reading { kWhatIsNotCurrent, kAfresh };
  Json Menu(const std::string& name, const std::string& lang, Reading reading = Reading::kWhatIsNotCurrent);
  Json Variable(const std::string& name, const std::string& lang);
  // body {"value": number or text}, checked as `ddc write` checks it, then written; the variable
  // and what changed.
  Json Write(const std::string& name, const Json& body, const std::string& lang, const Actor& by);
  // Starts the run in a thread of its own; its events are then EventsOf(name). RefusedNow, before
  // it starts, when the method would send what the host does not hold (see RequireWhatItSends).
  // A run that fails reads back from the device what it wrote or saved.
  void StartMethod(const std::string& name, const std::string& lang, const Actor& by);
  // The user's Abort of the run under way (see ReferenceHost::RequestAbort); ApiError 409 when
  // none is. The method's name.
  Json AbortRun();
  // The latest run, when it is of this method.
  std::shared_ptr<const RunEvents> EventsOf(const std::string& name);
  // The table read from the device, or written to it (body {"points": [{"level", "volume"}, ...]},
  // and "confirm": true to write a table that is no rising curve; ApiError 400 with its
  // "warnings" without). A write answers with its "summary".
  Json ReadTable(const std::string& lang, const Actor& by);
  Json WriteTable(const Json& body, const std::string& lang, const Actor& by);
  // The same write with its run followed as a method's: the points are checked and entered before
  // it answers, the transfer runs in a thread of its own. The write method's name.
  std::string StartTableWrite(const Json& body, const std::string& lang, const Actor& by);
  // The points as the host holds them: what the last transfer brought or sent.
  Json HeldTable(const std::string& lang);
  // Between CSV text and points, as `ddc table` reads and writes files; the device is not asked.
  Json PointsOfCsv(const Json& body);
  Json CsvOfPoints(const Json& body);
  // body {"points", "level_unit", "volume_unit"}: the SVG plot `ddc table read --plot` draws.
  Json PlotOfPoints(const Json& body);
  // The `ddc dump` document, computed at the host's current values.
  Json Dump();

  // The devices the page may choose from and the one configured now: {"devices": [{"uri", and
  // what a scan found of it (see FoundJson)}], "selected": uri}.
  Json Devices();
  // Scans the link of the device configured now; what it finds, each device as its link with
  // "#poll=N", becomes the list. ApiError 409 while a method runs.
  Json ScanDevices();
  // body {"uri"}: the device of the list to configure from now on, attached before it replaces
  // the one configured now, which stays when the chosen one cannot be reached; its identity.
  // ApiError 404 for a URI not in the list, 409 while a method runs.
  Json SelectDevice(const Json& body);

  // A saved configuration, the text `ddc config save` writes, is read as that command reads it:
  // Refusal for a text that is none or belongs to another device. While a method runs, these
  // answer ApiError 409, as they read from the device and the table through its read method.
  // The configuration read from the device, as `ddc config save` writes it.
  std::string SaveConfiguration();
  // The file compared with the device (a: the file, b: the device), as `ddc config diff --json`.
  Json CompareConfiguration(const std::string& file, const std::string& lang);
  // What loading the file would write, in order: {"writes": [{"name", "label", "from", "to"}],
  // "table": the write method or null, "skipped": [{"name", "why"}], "locked": [names]}.
  Json PlanConfiguration(const std::string& file, const std::string& lang);
  // Plans as PlanConfiguration, then writes the plan in a thread of its own, followed as the run
  // kConfigLoad: a text and progress for each value written, and the end with what was
  // "written", the differences that "remain" with why, and the "diff" after it. Identity values
  // are not loaded. RefusedNow, nothing written, while the device is locked.
  void StartLoad(const std::string& file, const std::string& lang, const Actor& by);
  // The configuration report as `ddc report` makes it, in HTML.
  std::string Report(const std::string& lang);

 private:
  refhost::ReferenceHost& Host() { return connection_->Host(); }
  // Runs work with the device (see Connection::Run), then notes the time as the last refresh.
  void WithDevice(const std::function<void()>& work);
  // ApiError 400 with its warnings for a table that is no rising curve, unless the body confirms it.
  void RequireConfirmed(const std::vector<TablePoint>& table, const Json& body, const std::string& lang);
  // A new run, or ApiError 409 while one has not ended.
  std::shared_ptr<RunEvents> NewRun(const std::string& method);
  // ApiError 409 while a run has not ended.
  void RequireNoRun();
  // Opens and attaches the device, then configures it in place of the one configured now.
  void Reconnect(const std::string& uri);
  // The host's registry is fixed once it is built, so this needs no turn with the device.
  void RequireItem(const std::string& name, std::int32_t kind, const char* what);
  void StartRun(const std::string& method, const std::string& lang, const std::shared_ptr<RunEvents>& events,
                const Actor& by);
  // Work on the runner thread, once the last run's has ended.
  void InThread(std::function<void()> work);
  void RunMethod(const std::string& method, const std::string& lang, RunEvents& events, const Actor& by);
  // After a run that did not do what it is for, the device's values replace the run's.
  tool::ReadBack ReadBack(const RunOutcome& run);
  // Why the run failed, and where the device's values could not all be read back.
  std::optional<std::string> FailureOf(const RunOutcome& run, const tool::ReadBack& read_back, const std::string& lang);
  // Ends the run's events; an abort asked for it goes with it.
  void EndRun(RunEvents& events, Json outcome);
  // The points checked at the current access level and limits, and as a curve unless the body
  // confirms it, then entered as the user's.
  void EnterPoints(const std::vector<TablePoint>& table, const Json& body, const std::string& lang);
  // A table transfer, prepare first, followed by a run's events; the table after it.
  Json Transferring(Transfer transfer, const std::string& lang, const std::function<void()>& prepare, const Actor& by);
  Json TableJson(const std::string& lang);
  // Work with the device while no method runs, its result.
  template <class Work>
  auto Consulting(Work work);
  // The file parsed, and refused unless it belongs to this device.
  Configuration Opened(const std::string& file);
  Configuration DeviceConfiguration();
  LoadPlan Plan(const Configuration& file, const std::string& lang);
  void RunLoad(const Configuration& file, const LoadPlan& plan, const std::string& lang, RunEvents& events,
               const Actor& by);
  Json ViewJson(const std::string& variable, const std::string& lang);
  // Reads what building `shown` asks for that the host does not hold current; on the device.
  void ReadFor(const std::function<void()>& shown);
  // The variables whose values differ from before.
  Json Changed(const Values& before, const std::string& lang);

  std::mutex device_mutex_;  // the host and the device, one request at a time
  DeviceOptions device_;
  std::unique_ptr<Connection> connection_;
  Json devices_ = Json::array();
  TableEditor editor_;
  std::vector<std::string> languages_;
  std::chrono::system_clock::time_point refreshed_;
  std::mutex runs_mutex_;
  std::shared_ptr<RunEvents> latest_run_;
  std::thread runner_;
};

}  // namespace ddc::tool
