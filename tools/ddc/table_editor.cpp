/*
 * Finds the linearisation table's items in the reference host by fixed collection and member
 * paths, collects the level and volume point variables in array order, and runs the table's read
 * and write methods while a RunWatch passes status and progress to a listener. A run is judged by
 * its last status, the points the host lacks and the refusals it recorded; FailureOf turns that
 * into a message with what the device kept. CheckTable checks a table's values before EnterTable
 * edits them through DeviceAccess, and ReadBackFromDevice reads the written and saved variables
 * after a run. Functions that pair levels with volumes stop at the shorter list.
 */
#include "table_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "device_view.h"
#include "host/hart/values.h"
#include "texts.h"
#include "value_text.h"
#include "write_check.h"

namespace ddc::tool {

using host::DDValue;
using host::HostError;

namespace {

// Where the editor finds a part: a collection, then member names down to the item.
struct Path {
  // The collection built first; members are then looked up one after another from it.
  const char* collection;
  std::vector<const char*> members;
};

const Path kLevels = {"LinearisationTables", {"DDLin_00", "DDLin_XValArr_00"}};
const Path kVolumes = {"LinearisationTables", {"DDLin_00", "DDLin_YValArr_00"}};
const Path kReadMethod = {"LinearisationMethods", {"DDLin_00", "DDLin_00", "DDLin_ReadTable"}};
const Path kWriteMethod = {"LinearisationMethods", {"DDLin_00", "DDLin_00", "DDLin_WriteTable"}};
const Path kStatus = {"LinearisationVariables", {"DDLin_00", "DDLin_00", "DDLin_StatusCB"}};
const Path kProgress = {"LinearisationVariables", {"DDLin_00", "DDLin_00", "DDLin_ProgressCB"}};
const Path kLevelUnit = {"LinearisationVariables", {"DDLin_00", "DDLin_00", "DDLin_InputUnit"}};
const Path kVolumeUnit = {"LinearisationVariables", {"DDLin_00", "DDLin_00", "DDLin_OutputUnit"}};
const Path kEditable = {"LinearisationVariables", {"DDLin_00", "DDLin_00", "DDLin_TypeX"}};

// The editor's status when a transfer has completed.
constexpr std::string_view kReadDone = "EXIT_READ_TABLE";
constexpr std::string_view kWriteDone = "EXIT_WRITE_TABLE";

// Each member is looked up only while the current item is a collection; otherwise the item becomes
// null and a HostError names the path walked so far, such as "LinearisationTables.DDLin_00".
std::shared_ptr<host::DDItem> Reached(refhost::ReferenceHost& host, const Path& path) {
  std::shared_ptr<host::DDItem> item = host.BuildCollection(path.collection);
  std::string where = path.collection;
  for (const auto* member : path.members) {
    const bool collection = item->Id()->Kind() == host::kCollectionKind;
    item = collection ? host.GetCollectionMember(*item->AsCollection(), DDValue(member)) : nullptr;
    where += std::string(".") + member;
    if (!item) throw HostError("the table editor finds nothing at " + where);
  }
  return item;
}

std::string NameAt(refhost::ReferenceHost& host, const Path& path) { return Reached(host, path)->Id()->Name(); }

// Elements without an index or an item are skipped; sorting by index puts names in array order
// whatever order the elements come in.
std::vector<std::string> Points(refhost::ReferenceHost& host, const Path& path) {
  const auto array = Reached(host, path)->AsArray();
  std::vector<std::pair<std::int32_t, std::string>> indexed;
  if (array->Elements())
    for (const auto& element : *array->Elements())
      if (element->Index() && element->Item()) indexed.emplace_back(*element->Index(), element->Item()->Name());
  std::sort(indexed.begin(), indexed.end());
  std::vector<std::string> names;
  for (auto& [index, name] : indexed) names.push_back(std::move(name));
  return names;
}

// Empty and text values, and values RealOf cannot read, give NaN.
double Number(const DDValue& value) {
  return value.IsEmpty() || value.IsText() ? NAN : hart::RealOf(value).value_or(NAN);
}

// With 17 significant digits a double survives the trip through text, so CheckedValue sees the
// table's exact value: 0.1 becomes "0.10000000000000001".
std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string StatusText(refhost::ReferenceHost& host, const TableEditor& editor, const DDValue& status) {
  return ValueText(*host.BuildVariable(editor.status), status, kEnglish);
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "0–9", "3, 7–31": the numbers, ascending, with runs joined.
std::string Ranges(const std::vector<std::size_t>& numbers) {
  // Expects ascending numbers: {3, 7, 8, 9} gives "3, 7–9", and {0, 1, 2} gives "0–2".
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    auto last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]);
    if (last > i) text += "–" + std::to_string(numbers[last]);
    // Jumps past the run; the loop's increment moves to the first number after it.
    i = last;
  }
  return text;
}

// The points whose level and volume variables both are among the names.
std::vector<std::size_t> PointsAmong(const TableEditor& editor, const std::vector<std::string>& names) {
  std::vector<std::size_t> points;
  // Point n counts only when both its level and its volume are named.
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    if (Holds(names, editor.levels[n]) && Holds(names, editor.volumes[n])) points.push_back(n);
  return points;
}

// The points of which the host holds no level or no volume.
std::vector<std::size_t> MissingPoints(refhost::ReferenceHost& host, const TableEditor& editor) {
  std::vector<std::size_t> missing;
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    if (host.Value(editor.levels[n]).IsEmpty() || host.Value(editor.volumes[n]).IsEmpty()) missing.push_back(n);
  return missing;
}

// "linearisation manual, customer unit %": each variable as the host holds it now.
std::string Shown(refhost::ReferenceHost& host, const std::vector<std::string>& variables, const std::string& lang) {
  std::string text;
  for (const auto& variable : variables) {
    const auto view = ViewOf(host, variable, lang);
    // Label, value and unit, the unit left out when empty, items joined by ", ".
    text += (text.empty() ? "" : ", ") + view.label + " " + view.value + (view.unit.empty() ? "" : " " + view.unit);
  }
  return text;
}

// For the table write: the points the device took and the other values it took.
std::string TableWriteLeft(refhost::ReferenceHost& host, const TableEditor& editor, const refhost::RunRecord& record,
                           const std::string& lang) {
  // Points whose level and volume the device both took; names taken that are neither a level nor a
  // volume go to others.
  const auto taken = PointsAmong(editor, record.taken);
  std::vector<std::string> others;
  for (const auto& name : record.taken)
    if (!Holds(editor.levels, name) && !Holds(editor.volumes, name)) others.push_back(name);
  // With 12 of 32 points taken: " after 12 of 32 points: the device keeps the new points 0–11; run
  // the write again or restore".
  return " after " + std::to_string(taken.size()) + " of " + std::to_string(editor.levels.size()) +
         " points: the device keeps " + (taken.empty() ? "its old points" : "the new points " + Ranges(taken)) +
         (others.empty() ? "" : ", " + Shown(host, others, lang)) + "; run the write again or restore";
}

std::string DeviceLeft(refhost::ReferenceHost& host, const TableEditor& editor, const RunOutcome& outcome,
                       const std::string& lang) {
  const auto& record = outcome.record;
  // A write that sent something gets a per-point account; otherwise the taken values are listed,
  // or it tells an empty run from writes the device did not confirm.
  if (outcome.method == editor.write_method && !record.written.empty())
    return TableWriteLeft(host, editor, record, lang);
  if (!record.taken.empty()) return "; the device took " + Shown(host, record.taken, lang);
  return record.written.empty() ? "; nothing was written to the device" : "; the device confirmed no write";
}

std::optional<std::string> MissingPoint(refhost::ReferenceHost& host, const TableEditor& editor) {
  const auto missing = MissingPoints(host, editor);
  if (missing.empty()) return std::nullopt;
  // Reports only the lowest missing index.
  return "the device sent no value for point " + std::to_string(missing.front());
}

// Why a transfer's run that was not aborted did not complete, going by its last status, or nothing
// when it did.
std::optional<std::string> TransferProblem(refhost::ReferenceHost& host, const TableEditor& editor, Transfer transfer,
                                           const DDValue& status) {
  const bool read = transfer == Transfer::kRead;
  const auto& method = read ? editor.read_method : editor.write_method;
  const auto last = StatusText(host, editor, status);
  // The status text must equal the completion text of its own direction; a read must also leave no
  // point empty.
  if (last != (read ? kReadDone : kWriteDone)) return method + " did not complete the transfer: it ended " + last;
  if (const auto missing = read ? MissingPoint(host, editor) : std::nullopt)
    return method + " ended " + last + ", but " + *missing;
  return std::nullopt;
}

}  // namespace

// Throws HostError when any path is absent; the values follow TableEditor's member order, with
// levels first and the editable variable last.
TableEditor FindTableEditor(refhost::ReferenceHost& host) {
  return {Points(host, kLevels),      Points(host, kVolumes),    NameAt(host, kReadMethod),
          NameAt(host, kWriteMethod), NameAt(host, kStatus),     NameAt(host, kProgress),
          NameAt(host, kLevelUnit),   NameAt(host, kVolumeUnit), NameAt(host, kEditable)};
}

std::vector<TablePoint> TableOf(refhost::ReferenceHost& host, const TableEditor& editor) {
  std::vector<TablePoint> table;
  // Points the host holds no number for come out as NaN.
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    table.push_back({Number(host.Value(editor.levels[n])), Number(host.Value(editor.volumes[n]))});
  return table;
}

std::string UnitText(refhost::ReferenceHost& host, const std::string& unit_variable, std::string_view lang) {
  const auto& value = host.Value(unit_variable);
  // An empty unit variable gives an empty text rather than its value's text.
  return value.IsEmpty() ? std::string() : ValueText(*host.BuildVariable(unit_variable), value, lang);
}

void RunWatch::Show(const std::string& text) { listener_.Text(InLanguage(text, lang_)); }

void RunWatch::Saved(const std::string& variable, const DDValue& value) {
  if (variable == editor_.status) {
    // Every saved status is kept, but the listener hears only changes: saving A, A, B keeps three
    // statuses and calls Status twice.
    const bool changed = statuses_.empty() || !(statuses_.back() == value);
    statuses_.push_back(value);
    if (changed) listener_.Status(ValueText(*host_.BuildVariable(variable), value, lang_));
  } else if (variable == editor_.progress) {
    // A progress that is negative or not a whole number counts as 0; the total is the number of
    // level points.
    const auto done = std::max<std::int64_t>(hart::WholeOf(value).value_or(0), 0);
    listener_.Progress(static_cast<std::size_t>(done), editor_.levels.size());
  }
}

bool RunWatched(refhost::ReferenceHost& host, const std::string& method, const std::shared_ptr<RunWatch>& watch) {
  // The watch is removed on return and on throw, so the host keeps no watch after a run.
  host.ShowRunsOn(watch);
  bool completed = false;
  try {
    completed = host.RunMethod(method);
  } catch (...) {
    host.ShowRunsOn(nullptr);
    throw;
  }
  host.ShowRunsOn(nullptr);
  return completed;
}

std::optional<Transfer> TransferOf(const TableEditor& editor, const std::string& method) {
  if (method == editor.read_method) return Transfer::kRead;
  if (method == editor.write_method) return Transfer::kWrite;
  return std::nullopt;
}

void RequireWhatItSends(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method) {
  if (method != editor.write_method) return;
  const auto missing = MissingPoints(host, editor);
  if (missing.empty()) return;
  const auto what = missing.size() == editor.levels.size() ? std::string("the table has no points")
                                                           : "the table has no value at points " + Ranges(missing);
  throw RefusedNow(what + ": read it or enter all " + std::to_string(editor.levels.size()) + " first");
}

RunOutcome RunOnDevice(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method,
                       const std::shared_ptr<RunWatch>& watch) {
  const auto transfer = TransferOf(editor, method);
  const bool read = transfer == Transfer::kRead;
  // Before a read every point is emptied, so a point the device does not send stays empty and
  // MissingPoint reports it.
  if (read)
    for (const auto* points : {&editor.levels, &editor.volumes})
      for (const auto& point : *points) host.SetValue(point, DDValue());
  // aborted is true when RunMethod answered false.
  RunOutcome outcome{method, !RunWatched(host, method, watch), std::nullopt, host.LastRun()};
  // A transfer that saved no status at all is reported first; only then abort, then the last
  // status, which exists because Statuses() is not empty. Other methods that were not aborted get
  // no problem.
  if (transfer && watch->Statuses().empty()) outcome.problem = method + " ended before the transfer began";
  else if (outcome.aborted) outcome.problem = method + " was aborted";
  else if (transfer) outcome.problem = TransferProblem(host, editor, *transfer, watch->Statuses().back());
  return outcome;
}

ReadBack ReadBackFromDevice(refhost::DeviceAccess& access, const RunOutcome& outcome) {
  ReadBack read_back;
  // Written names first, then saved names not among them, each once.
  auto wanted = outcome.record.written;
  for (const auto& name : outcome.record.saved)
    if (!Holds(wanted, name)) wanted.push_back(name);
  for (const auto& name : wanted) {
    // Skips names already read and those the access cannot read.
    if (Holds(read_back.read, name) || !access.Readable(name)) continue;
    try {
      access.Read(name);
    } catch (const HostError& error) {
      // The first HostError ends the read-back; names read before it stay in read.
      read_back.stopped = error.what();
      break;
    }
    read_back.read.push_back(name);
  }
  return read_back;
}

std::optional<std::string> FailureOf(refhost::ReferenceHost& host, const TableEditor& editor, const RunOutcome& outcome,
                                     const std::string& lang) {
  const auto& refused = outcome.record.refused;
  std::string refusals;
  for (const auto& problem : refused) refusals += (refusals.empty() ? "" : "; ") + problem;
  // Refusals alone still make a failure, even when the run itself had no problem.
  if (!outcome.problem && refused.empty()) return std::nullopt;
  if (!outcome.problem) return outcome.method + " ended, but the device refused: " + refusals;
  // The device's state is described only when the run was aborted or wrote something.
  const bool changed_device = outcome.aborted || !outcome.record.written.empty();
  return *outcome.problem + (changed_device ? DeviceLeft(host, editor, outcome, lang) : "") +
         (refused.empty() ? "" : "; the device refused: " + refusals);
}

void CheckTable(refhost::ReferenceHost& host, const TableEditor& editor, const std::vector<TablePoint>& table) {
  // The write handling of the editable variable decides for the whole table at the current access
  // level.
  if (!host.BuildVariable(editor.editable)->Handling(host::kHandlingWrite))
    throw RefusedNow("the table cannot be written at the current access level (" + AccessLevel(host) + ")");
  for (std::size_t n = 0; n < table.size() && n < editor.levels.size() && n < editor.volumes.size(); ++n) {
    try {
      CheckedValue(host, editor.levels[n], Exact(table[n].level));
      CheckedValue(host, editor.volumes[n], Exact(table[n].volume));
    } catch (const Refusal& refusal) {
      // Point n is reported at line kFirstPointLine + n, so point 0 is on kFirstPointLine.
      throw CsvError(kFirstPointLine + n, refusal.what());
    }
  }
}

void EnterTable(refhost::DeviceAccess& access, const TableEditor& editor, const std::vector<TablePoint>& table) {
  // Edits each point's level, then its volume, up to the shortest of table, levels and volumes.
  for (std::size_t n = 0; n < table.size() && n < editor.levels.size() && n < editor.volumes.size(); ++n) {
    access.Edit(editor.levels[n], table[n].level);
    access.Edit(editor.volumes[n], table[n].volume);
  }
}

}  // namespace ddc::tool
