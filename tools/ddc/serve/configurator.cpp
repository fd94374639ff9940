/*
 * Serves the configurator's JSON API over a single device connection. Most request methods lock
 * device_mutex_, build their view once inside ReadFor and again for the answer, and return JSON
 * made by the view helpers. Methods, table transfers and configuration loads are runs: NewRun
 * claims the single slot in latest_run_ under runs_mutex_, the work holds device_mutex_ (in
 * runner_ or in the caller's thread), and EndRun clears the abort request and ends the events.
 * Requests that write or rescan call RequireNoRun first, so they get a conflict instead of waiting
 * behind a run. Selecting a device replaces connection_ and device_ only after the new connection
 * has run once.
 */
#include "configurator.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "ddc/component.h"
#include "host/device/identity.h"
#include "host/discovery/scan.h"
#include "tools/ddc/view/access_levels.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/dump.h"
#include "tools/ddc/view/exit_codes.h"
#include "tools/ddc/view/fleet.h"
#include "tools/ddc/view/found_devices.h"
#include "tools/ddc/view/item_help.h"
#include "tools/ddc/view/page_texts.h"
#include "tools/ddc/view/report_html.h"
#include "tools/ddc/view/status_bar.h"
#include "tools/ddc/view/table_csv.h"
#include "tools/ddc/view/table_plot.h"
#include "tools/ddc/view/texts.h"
#include "tools/ddc/view/value_text.h"
#include "tools/ddc/view/view_json.h"
#include "tools/ddc/view/write_check.h"

namespace ddc::tool {

namespace {

// Reads point[which] as a finite double. A missing member, a point that is no object, a text, NaN
// or infinity all raise a 400 that names the point's index, e.g. "point 3: volume is no finite
// number".
double Coordinate(const Json& point, const char* which, std::size_t n) {
  // A null Json stands in for an absent member, so the single number check below covers absence
  // too.
  const auto value = point.is_object() && point.contains(which) ? point[which] : Json();
  if (!value.is_number() || !std::isfinite(value.get<double>()))
    throw ApiError(kBadRequest, "point " + std::to_string(n) + ": " + which + " is no finite number");
  return value.get<double>();
}

// The body's points must be an array with exactly size entries, where size is the editor's level
// count. With 20 levels, 19 points is refused as a whole. Each entry becomes a TablePoint of level
// then volume, kept in the sent order.
std::vector<TablePoint> PointsOf(const Json& body, std::size_t size) {
  const auto points = body.is_object() && body.contains("points") ? body["points"] : Json();
  if (!points.is_array() || points.size() != size)
    throw ApiError(kBadRequest, "expected {\"points\": [...]} with " + std::to_string(size) + " points");
  std::vector<TablePoint> table;
  for (std::size_t n = 0; n < size; ++n)
    table.push_back({Coordinate(points[n], "level", n), Coordinate(points[n], "volume", n)});
  return table;
}

// How a run that failed ends.
Json Failed(const std::exception& error) {
  // Carries the same completed, error and changed keys as a successful outcome, with an empty
  // changed list.
  return {{"completed", false}, {"error", error.what()}, {"changed", Json::array()}};
}

// A number keeps its JSON form ("2.5", "100"); a text is taken as the user typed it.
std::string EnteredText(const Json& body) {
  const auto value = body.is_object() && body.contains("value") ? body["value"] : Json();
  if (value.is_string()) return value.get<std::string>();
  // dump keeps the number's JSON text, so 2.5 is passed on as "2.5" and 100 as "100", and
  // CheckedValue parses it like typed text; any other JSON type is refused.
  if (value.is_number()) return value.dump();
  throw ApiError(kBadRequest, "expected {\"value\": a number or a text}");
}

// Only a string member passes; unlike EnteredText, a number is not turned into text here.
std::string TextField(const Json& body, const char* field) {
  if (!body.is_object() || !body.contains(field) || !body[field].is_string())
    throw ApiError(kBadRequest, std::string("expected {\"") + field + "\": text}");
  return body[field].get<std::string>();
}

// {"de": "Deutsch", ...}
Json LanguageNames(const std::vector<std::string>& languages) {
  Json names = Json::object();
  for (const auto& lang : languages) names[lang] = LanguageName(lang);
  return names;
}

Json ShownJson(const ShownValue& shown) { return {{"text", shown.text}, {"unit", shown.unit}}; }

// Turns each skipped value into {name, why}, in the plan's or load result's order.
Json NamedWhys(const std::vector<SkippedValue>& named) {
  Json out = Json::array();
  for (const auto& [name, why] : named) out.push_back({{"name", name}, {"why", why}});
  return out;
}

// Each planned write carries its label in lang and its from/to values as shown text with unit.
// "table" names the write method only when the plan includes the table, otherwise it is null.
Json PlanJson(refhost::ReferenceHost& host, const TableEditor& editor, const LoadPlan& plan, const std::string& lang) {
  Json writes = Json::array();
  for (const auto& write : plan.writes)
    writes.push_back({{"name", write.name},
                      {"label", ViewOf(host, write.name, lang).label},
                      {"from", ShownJson(write.from)},
                      {"to", ShownJson(write.to)}});
  return {{"writes", std::move(writes)},
          {"table", plan.table ? Json(editor.write_method) : Json()},
          {"skipped", NamedWhys(plan.skipped)},
          {"locked", plan.locked}};
}

// A menu's entry with the description's help of the variable or method it shows, for the page's
// tooltips; a menu's entry has none.
Json WithHelp(Json entry, refhost::ReferenceHost& host, std::string_view lang) {
  // The entry must have a string "name". Help is looked up only for a variable or a method; a name
  // that is neither gets an explicit null.
  const auto name = entry["name"].get<std::string>();
  const bool helped = host.Find(name, host::kVariableKind) || host.Find(name, host::kMethodKind);
  entry["help"] = helped ? HelpJson(host, name, lang)["help"] : Json(nullptr);
  return entry;
}

}  // namespace

// The connection is built first and the table editor found on its host; both are then used by
// every request.
Configurator::Configurator(const DeviceOptions& device, const std::vector<std::string>& listed)
    : device_(device), connection_(std::make_unique<Connection>(CreateDataModel(), device)),
      editor_(FindTableEditor(connection_->Host())) {
  // Runs the connection once with no work so the device is opened and refreshed_ set before
  // languages are read from the root menu; a failure here propagates out of the constructor.
  WithDevice([] {});
  languages_ = OfferedLanguages(LanguagesOf(Host(), names::root_menu));
  // Listed URIs start as entries holding only a uri, until a scan replaces the list.
  for (const auto& uri : listed) devices_.push_back({{"uri", uri}});
}

// Returns the cached list from construction or the last scan; it does not touch the device.
Json Configurator::Devices() {
  const std::lock_guard lock(device_mutex_);
  return {{"devices", devices_}, {"selected", device_.device}};
}

// The braces release device_mutex_ before Devices, which takes it again itself.
Json Configurator::ScanDevices() {
  {
    const std::lock_guard lock(device_mutex_);
    RequireNoRun();
    const auto scan = discovery::Scan(connection_->Link());
    const auto found = FoundJson(Host(), scan)["devices"];
    const auto link = std::string(LinkOf(device_.device));
    // The configured device's long address, in the same text form as the scan results, decides
    // which found entry keeps the current URI.
    const auto configured = discovery::LongAddressText(refhost::LongAddressOf(Host()));
    // The scan replaces the list completely, so listed URIs that did not answer are dropped.
    devices_ = Json::array();
    for (auto device : found) {
      // The device configured now keeps its URI: a simulated one in memory is reached by no other.
      device["uri"] = device["long_address"] == configured
                          ? device_.device
                          : link + "#poll=" + std::to_string(device["polling_address"].get<int>());
      devices_.push_back(std::move(device));
    }
  }
  return Devices();
}

// The URI must be in the current list, and choosing the selected one again reconnects nothing.
// Identity runs after the lock is released because it locks device_mutex_ itself.
Json Configurator::SelectDevice(const Json& body) {
  const auto uri = TextField(body, "uri");
  {
    const std::lock_guard lock(device_mutex_);
    RequireNoRun();
    if (std::none_of(devices_.begin(), devices_.end(), [&](const Json& listed) { return listed["uri"] == uri; }))
      throw ApiError(kNotFound, "no device " + uri + " in the list");
    if (uri != device_.device) Reconnect(uri);
  }
  return Identity();
}

// Copies the options and changes only the URI. For a link that takes no simulated device settings,
// the state and sim_delay options are cleared.
void Configurator::Reconnect(const std::string& uri) {
  auto chosen = device_;
  chosen.device = uri;
  if (!transport::SimulatedDeviceSettings(LinkOf(uri))) {  // what only the simulated transmitter takes
    chosen.state.reset();
    chosen.sim_delay = {};
  }
  auto connection = std::make_unique<Connection>(CreateDataModel(), chosen);
  // If this first run throws, connection_ and device_ have not been replaced yet, so the old
  // device stays selected.
  connection->Run([] {});  // the device configured now stays while the chosen one does not answer
  connection_ = std::move(connection);
  device_ = std::move(chosen);
  refreshed_ = std::chrono::system_clock::now();
}

Configurator::~Configurator() {
  // Waits for a method or load still running in runner_, so the thread never outlives the
  // configurator it uses.
  if (runner_.joinable()) runner_.join();
}

Json Configurator::Identity() {
  // The kernel information gives the name, description, manufacturer and version; the host gives
  // the tag, id and access level read just below.
  const auto info = CreateKernelInformation();
  const std::lock_guard lock(device_mutex_);
  ReadFor([&] {
    TagText(Host());
    Host().BuildVariable(names::parOperationCode);  // the access level shows its value
  });
  return {{"device_name", info->DeviceName()},
          {"description", info->DeviceDescription()},
          {"manufacturer", info->ManufacturerName()},
          {"version", info->GetLocalVersion()},
          {"device", device_.device},
          {"tag", TagText(Host())},
          {"device_id", DeviceIdText(Host())},
          {"access_variable", names::parOperationCode},
          {"access_level", AccessWords(Host())},
          {"root_menu", names::root_menu},
          {"measured_value", names::parMeasuredValue},  // what the page's trend follows
          {"languages", languages_},
          {"language_names", LanguageNames(languages_)},
          {"table",
           {{"points", editor_.levels.size()},
            {"read_method", editor_.read_method},
            {"write_method", editor_.write_method}}}};
}

// Each top menu's label is the first of its MenuEntries, which is the menu itself.
Json Configurator::TopMenus(const std::string& lang) {
  const std::lock_guard lock(device_mutex_);
  ReadFor([&] { tool::TopMenus(Host()); });
  Json menus = Json::array();
  for (const auto& menu : tool::TopMenus(Host()))
    menus.push_back({{"name", menu}, {"label", MenuEntries(Host(), menu, lang).front().label}});
  return menus;
}

Json Configurator::Methods(const std::string& lang) {
  const std::lock_guard lock(device_mutex_);
  ReadFor([&] { UserMethods(Host(), lang); });
  return MethodsJson(UserMethods(Host(), lang));
}

// Status reads the tag together with LiveStatusVariables through the connection, then reports
// refreshed_ as stamped by WithDevice.
Json Configurator::Status(const std::string& lang) {
  const std::lock_guard lock(device_mutex_);
  WithDevice([&] {
    connection_->ReadFor([&] { Host().BuildVariable(names::tag); }, LiveStatusVariables());
  });
  return StatusJson(Host(), device_.device, refreshed_, lang);
}

// Needs no device and no lock: only page texts and the languages found at construction.
Json Configurator::Texts(const std::string& lang) {
  return {{"lang", lang}, {"texts", PageTexts(lang)}, {"languages", LanguageNames(languages_)}};
}

// kAfresh refreshes the connection before the read. Only variable entries are read from the
// device.
Json Configurator::Menu(const std::string& name, const std::string& lang, Reading reading) {
  const std::lock_guard lock(device_mutex_);
  RequireItem(name, host::kMenuKind, "menu");
  if (reading == Reading::kAfresh) connection_->Refresh();
  ReadFor([&] {
    for (const auto& entry : MenuEntries(Host(), name, lang))
      if (entry.variable) ViewJson(entry.name, lang);
  });
  const auto shown = MenuEntries(Host(), name, lang);
  Json entries = Json::array();
  // Starts after the first entry, which is the menu itself and supplies the label below; other
  // entries are shown with kind, name and label only.
  for (auto entry = shown.begin() + 1; entry != shown.end(); ++entry)
    entries.push_back(WithHelp(entry->variable ? ViewJson(entry->name, lang)
                                               : Json{{"kind", KindWord(entry->kind)}, {"name", entry->name},
                                                      {"label", entry->label}},
                               Host(), lang));
  return {{"name", name}, {"label", shown.front().label}, {"entries", std::move(entries)}};
}

Json Configurator::Variable(const std::string& name, const std::string& lang) {
  const std::lock_guard lock(device_mutex_);
  RequireItem(name, host::kVariableKind, "variable");
  ReadFor([&] { ViewJson(name, lang); });
  return ViewJson(name, lang);
}

// The value is extracted before anything else, so a malformed body fails without touching the
// device.
Json Configurator::Write(const std::string& name, const Json& body, const std::string& lang, const Actor& by) {
  const auto text = EnteredText(body);
  // A run holds device_mutex_ for its whole length, so checking first answers a conflict instead
  // of blocking until it ends.
  RequireNoRun();
  const std::lock_guard lock(device_mutex_);
  connection_->ActAs(by);
  RequireItem(name, host::kVariableKind, "variable");
  ReadFor([&] { ViewJson(name, lang); });
  // CheckedValue turns the entered text into the device value after the variable has been read, so
  // its current definition applies.
  const auto value = CheckedValue(Host(), name, text);
  Json changed;
  WithDevice([&] {
    // The values before the write are the base for the changed list, which catches other variables
    // the write also altered.
    const auto before = CurrentValues(Host());
    connection_->Access().Write(name, value);
    changed = Changed(before, lang);
  });
  Json answer = {{"variable", ViewJson(name, lang)}, {"changed", std::move(changed)}};
  // The warning is added only when UnlocksNothing reports one for this variable.
  if (const auto nothing = UnlocksNothing(Host(), name)) answer["warning"] = *nothing;
  return answer;
}

void Configurator::StartMethod(const std::string& name, const std::string& lang, const Actor& by) {
  // NewRun claims the run slot before the device lock; if the pre-check fails, the run is ended as
  // failed so the slot frees, and the error goes back to the caller.
  RequireItem(name, host::kMethodKind, "method");  // not waiting for the device: a run may hold it
  const auto events = NewRun(name);
  try {
    const std::lock_guard lock(device_mutex_);
    RequireWhatItSends(Host(), editor_, name);
  } catch (const std::exception& error) {
    EndRun(*events, Failed(error));
    throw;
  }
  StartRun(name, lang, events, by);
}

// Takes only runs_mutex_, not device_mutex_, because the run being aborted holds the device lock;
// the request is a flag that EndRun clears.
Json Configurator::AbortRun() {
  const std::lock_guard lock(runs_mutex_);
  if (!latest_run_ || latest_run_->Ended()) throw ApiError(kConflict, "no method is running");
  Host().RequestAbort();
  return {{"method", latest_run_->Method()}, {"abort", "requested"}};
}

void Configurator::StartRun(const std::string& method, const std::string& lang,
                            const std::shared_ptr<RunEvents>& events, const Actor& by) {
  InThread([this, events, method, lang, by] { RunMethod(method, lang, *events, by); });
}

void Configurator::InThread(std::function<void()> work) {
  const std::lock_guard lock(runs_mutex_);
  // NewRun refused to start while the previous run had not ended, so this join waits at most for
  // that thread to finish returning.
  if (runner_.joinable()) runner_.join();  // the last run has ended (NewRun checked): its thread is done
  runner_ = std::thread(std::move(work));
}

// Runs in runner_ and holds device_mutex_ until the outcome is built, so other requests for the
// device wait or get a conflict.
void Configurator::RunMethod(const std::string& method, const std::string& lang, RunEvents& events, const Actor& by) {
  const std::lock_guard lock(device_mutex_);
  connection_->ActAs(by);
  Json outcome;
  try {
    WithDevice([&] {
      // The baseline keeps the values from before the run as the base for the changed list.
      const Connection::Baseline baseline(*connection_);
      const auto& before = baseline.Values();
      const auto run = RunOnDevice(Host(), editor_, method, std::make_shared<RunWatch>(Host(), editor_, lang, events));
      // Values are read back from the device only when the run reported a problem.
      const auto read_back = ReadBack(run);
      const auto failure = FailureOf(run, read_back, lang);
      connection_->NoteRun(method, run.record, failure);
      outcome = {{"completed", !failure},          {"error", failure ? Json(*failure) : Json()},
                 {"changed", Changed(before, lang)}, {"aborted", run.aborted},
                 {"read_back", read_back.read}};
      // A write-transfer method adds a table summary, but only when it did not fail.
      if (!failure && TransferOf(editor_, method) == Transfer::kWrite)
        outcome["summary"] = TableWriteSummary(Host(), editor_, run, lang);
    });
  } catch (const std::exception& error) {
    // Any exception still ends the run with a failed outcome, so the slot always frees.
    outcome = Failed(error);
  }
  EndRun(events, std::move(outcome));
}

ReadBack Configurator::ReadBack(const RunOutcome& run) {
  return run.problem ? ReadBackFromDevice(connection_->Access(), run) : tool::ReadBack{};
}

// Adds why reading back stopped only when the run failed and reading back stopped, e.g.
// "<failure>; reading back stopped, the rest is as the run left it: <why>".
std::optional<std::string> Configurator::FailureOf(const RunOutcome& run, const tool::ReadBack& read_back,
                                                   const std::string& lang) {
  const auto failure = tool::FailureOf(Host(), editor_, run, lang);
  if (!failure || !read_back.stopped) return failure;
  return *failure + "; reading back stopped, the rest is as the run left it: " + *read_back.stopped;
}

// Clearing the abort flag and ending the events under runs_mutex_ keeps AbortRun from setting a
// flag that would carry over to the next run.
void Configurator::EndRun(RunEvents& events, Json outcome) {
  const std::lock_guard lock(runs_mutex_);
  Host().ClearAbortRequest();
  events.End(std::move(outcome));
}

// Only the latest run is kept, so events of an earlier run of another method are not found.
std::shared_ptr<const RunEvents> Configurator::EventsOf(const std::string& name) {
  const std::lock_guard lock(runs_mutex_);
  if (!latest_run_ || latest_run_->Method() != name) throw ApiError(kNotFound, "no run of " + name);
  return latest_run_;
}

Json Configurator::ReadTable(const std::string& lang, const Actor& by) {
  return Transferring(
      Transfer::kRead, lang, [] {}, by);
}

// The points are checked before a run is claimed, so a wrong count never starts a transfer.
Json Configurator::WriteTable(const Json& body, const std::string& lang, const Actor& by) {
  const auto table = PointsOf(body, editor_.levels.size());
  return Transferring(
      Transfer::kWrite, lang, [&] { EnterPoints(table, body, lang); }, by);
}

// A curve with faults is refused unless the body has "confirm" equal to true. The 400 lists one
// warning per faulty point beside the text for all faults.
void Configurator::RequireConfirmed(const std::vector<TablePoint>& table, const Json& body, const std::string& lang) {
  const auto faults = CurveFaults(table);
  if (faults.empty() || (body.contains("confirm") && body["confirm"] == true)) return;
  Json warnings = Json::array();
  for (const auto& fault : faults)
    warnings.push_back({{"point", fault.point}, {"text", CurveFaultsText({fault}, lang)}});
  throw ApiError(kBadRequest,
                 "the table is no rising curve (" + CurveFaultsText(faults, lang) +
                     "); send it again with \"confirm\": true to write it anyway",
                 {{"warnings", std::move(warnings)}});
}

// Points are entered synchronously under the device lock, so range errors and the confirm warning
// reach the caller. Only the write method then runs in runner_.
std::string Configurator::StartTableWrite(const Json& body, const std::string& lang, const Actor& by) {
  const auto table = PointsOf(body, editor_.levels.size());
  const auto events = NewRun(editor_.write_method);
  try {
    const std::lock_guard lock(device_mutex_);
    WithDevice([&] { EnterPoints(table, body, lang); });
  } catch (const std::exception& error) {
    EndRun(*events, Failed(error));
    throw;
  }
  StartRun(editor_.write_method, lang, events, by);
  return editor_.write_method;
}

// Returns the table the host holds now, without reading the device.
Json Configurator::HeldTable(const std::string& lang) {
  const std::lock_guard lock(device_mutex_);
  return TableJson(lang);
}

// The order matters: read what the table write needs, check the points against the device, ask for
// confirmation, and only then enter them.
void Configurator::EnterPoints(const std::vector<TablePoint>& table, const Json& body, const std::string& lang) {
  ReadForTableWrite(*connection_, editor_);
  CheckTable(Host(), editor_, table);
  RequireConfirmed(table, body, lang);
  EnterTable(connection_->Access(), editor_, table);
}

// Needs no device: parses the CSV text into exactly the editor's number of points.
Json Configurator::PointsOfCsv(const Json& body) {
  return {{"points", PointsJson(ReadTableCsv(TextField(body, "csv"), editor_.levels.size()))}};
}

Json Configurator::CsvOfPoints(const Json& body) {
  return {{"csv", TableCsv(PointsOf(body, editor_.levels.size()))}};
}

// Both unit fields must be texts; they only label the plot's axes.
Json Configurator::PlotOfPoints(const Json& body) {
  const auto table = PointsOf(body, editor_.levels.size());
  return {{"svg", TablePlotSvg(table, TextField(body, "level_unit"), TextField(body, "volume_unit"))}};
}

Json Configurator::Dump() {
  const std::lock_guard lock(device_mutex_);
  ReadFor([&] { DumpDocument(Host(), Json::object()); });
  return DumpDocument(Host(), Json::object());
}

// Refuses during a run, then does work on the device and returns its result. That result must be
// default-constructible, since it is assigned from inside WithDevice.
template <class Work>
auto Configurator::Consulting(Work work) {
  RequireNoRun();
  const std::lock_guard lock(device_mutex_);
  decltype(work()) result;
  WithDevice([&] { result = work(); });
  return result;
}

// Parses the configuration text against the host and table editor, then checks it with
// CheckDescribed before use.
Configuration Configurator::Opened(const std::string& file) {
  auto config = ParseConfiguration(Host(), editor_, file);
  CheckDescribed(Host(), config, true);
  return config;
}

// A table read the device refused fails as a transfer that did not complete.
Configuration Configurator::DeviceConfiguration() {
  try {
    return ReadConfiguration(Host(), connection_->Access(), editor_, std::chrono::system_clock::now());
  } catch (const DeviceRefused& refused) {
    throw DeviceFailure(refused.what());
  }
}

LoadPlan Configurator::Plan(const Configuration& file, const std::string& lang) {
  return PlanLoad(Host(), editor_, file, DeviceConfiguration(), false, lang);
}

std::string Configurator::SaveConfiguration() {
  return Consulting([&] { return ConfigurationText(Host(), DeviceConfiguration()); });
}

Json Configurator::CompareConfiguration(const std::string& file, const std::string& lang) {
  return Consulting([&] { return DiffJson(Compare(Host(), Opened(file), DeviceConfiguration(), lang), false); });
}

Json Configurator::PlanConfiguration(const std::string& file, const std::string& lang) {
  return Consulting([&] { return PlanJson(Host(), editor_, Plan(Opened(file), lang), lang); });
}

// Parsing, planning and the lock check happen under the device lock, so their errors reach the
// caller and end the run as failed. The worker started inside blocks on device_mutex_ until this
// method returns.
void Configurator::StartLoad(const std::string& file, const std::string& lang, const Actor& by) {
  const auto events = NewRun(kConfigLoad);
  try {
    const std::lock_guard lock(device_mutex_);
    connection_->Run([&] {
      auto config = Opened(file);
      auto plan = Plan(config, lang);
      RequireUnlocked(Host(), plan);
      InThread([this, events, config = std::move(config), plan = std::move(plan), lang, by] {
        RunLoad(config, plan, lang, *events, by);
      });
    });
  } catch (const std::exception& error) {
    EndRun(*events, Failed(error));
    throw;
  }
}

// Runs in runner_. Any failure still reports the names already written, so the page can show what
// was applied.
void Configurator::RunLoad(const Configuration& file, const LoadPlan& plan, const std::string& lang, RunEvents& events,
                           const Actor& by) {
  const std::lock_guard lock(device_mutex_);
  connection_->ActAs(by);
  // With 3 writes and a table, total is 4: progress goes 0/4 to 3/4 as writes land, then "writing
  // the table" is announced.
  const auto total = plan.writes.size() + (plan.table ? 1 : 0);
  std::vector<std::string> written;
  const auto next = [&] {
    events.Progress(written.size(), total);
    if (plan.table && written.size() == plan.writes.size()) events.Text("writing the table by " + editor_.write_method);
  };
  Json outcome;
  try {
    connection_->Run([&] {
      const auto before = CurrentValues(Host());
      next();
      const auto result = Load(
          Host(), connection_->Access(), editor_, file, plan, std::chrono::system_clock::now(),
          [&](const std::string& name) {
            written.push_back(name);
            events.Text("wrote " + name);
            next();
          },
          [&](const RunOutcome& table_run, const std::optional<std::string>& failure) {
            connection_->NoteRun(table_run.method, table_run.record, failure);
          });
      // The last step is counted only when the table was actually written.
      if (result.table_written) events.Progress(total, total);
      outcome = {{"completed", true},        {"error", nullptr},
                 {"changed", Changed(before, lang)}, {"written", written},
                 {"table_written", result.table_written}, {"remaining", NamedWhys(result.remaining)},
                 {"diff", DiffJson(result.after, false)}};
    });
  } catch (const std::exception& error) {
    outcome = Failed(error);
    outcome["written"] = written;
  }
  EndRun(events, std::move(outcome));
}

// A device refusal while reading the report is reported as a device failure.
std::string Configurator::Report(const std::string& lang) {
  return Consulting([&] {
    try {
      return ReadReport(*connection_, editor_, lang);
    } catch (const DeviceRefused& refused) {
      throw DeviceFailure(refused.what());
    }
  });
}

// Replaces latest_run_, so the previous ended run's events are no longer reachable through
// EventsOf.
std::shared_ptr<RunEvents> Configurator::NewRun(const std::string& method) {
  const std::lock_guard lock(runs_mutex_);
  if (latest_run_ && !latest_run_->Ended())
    throw ApiError(kConflict, latest_run_->Method() + " is running; one method runs at a time");
  latest_run_ = std::make_shared<RunEvents>(method);
  return latest_run_;
}

void Configurator::RequireNoRun() {
  const std::lock_guard lock(runs_mutex_);
  if (latest_run_ && !latest_run_->Ended())
    throw ApiError(kConflict, latest_run_->Method() + " is running; values change when it has ended");
}

void Configurator::RequireItem(const std::string& name, std::int32_t kind, const char* what) {
  if (!Host().Find(name, kind)) throw ApiError(kNotFound, std::string("no ") + what + " " + name);
}

// Claims the run, then runs the transfer in the caller's thread under the device lock. A failed
// transfer becomes a DeviceFailure, so the catch below ends the run as failed and rethrows.
Json Configurator::Transferring(Transfer transfer, const std::string& lang, const std::function<void()>& prepare,
                                const Actor& by) {
  const auto events = NewRun(transfer == Transfer::kRead ? editor_.read_method : editor_.write_method);
  const std::lock_guard lock(device_mutex_);
  connection_->ActAs(by);
  try {
    Json table;
    WithDevice([&] {
      prepare();
      const auto run = RunOnDevice(Host(), editor_, events->Method(),
                                   std::make_shared<RunWatch>(Host(), editor_, lang, *events));
      const auto failure = FailureOf(run, ReadBack(run), lang);
      connection_->NoteRun(run.method, run.record, failure);
      if (failure) throw DeviceFailure(*failure);
      table = TableJson(lang);
      if (transfer == Transfer::kWrite) table["summary"] = TableWriteSummary(Host(), editor_, run, lang);
    });
    // A completed transfer lists no changed values; the table itself is the answer.
    EndRun(*events, {{"completed", true}, {"error", nullptr}, {"changed", Json::array()}});
    return table;
  } catch (const std::exception& error) {
    EndRun(*events, Failed(error));
    throw;
  }
}

// refreshed_ is stamped only when the work returns without throwing.
void Configurator::WithDevice(const std::function<void()>& work) {
  connection_->Run(work);
  refreshed_ = std::chrono::system_clock::now();
}

Json Configurator::TableJson(const std::string& lang) { return tool::TableJson(Host(), editor_, lang); }

Json Configurator::ViewJson(const std::string& variable, const std::string& lang) {
  return VariableJson(Host(), variable, lang);
}

// Wraps the connection's ReadFor in WithDevice, so each read also stamps refreshed_.
void Configurator::ReadFor(const std::function<void()>& shown) {
  WithDevice([&] { connection_->ReadFor(shown); });
}

Json Configurator::Changed(const Values& before, const std::string& lang) { return ChangedJson(Host(), before, lang); }

}  // namespace ddc::tool
