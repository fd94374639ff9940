/*
 * Follows a method run on the reference host and judges whether it did its job. While RunWatched
 * runs the method, RunWatch receives the run's texts and saved values; it records every status of
 * the table editor and passes texts, changed statuses and progress to its listener. RunOnDevice
 * clears a read's points first, then sets a problem when a table transfer never began, was
 * aborted, ended without its exit status, or left a point empty. After a failed run,
 * ReadBackFromDevice reads the touched variables back. FailureOf and TableWriteSummary then phrase
 * the outcome from the run record and the values the host now holds.
 */
#include "method_run.h"

#include <algorithm>
#include <string_view>

#include "device_view.h"
#include "host/hart/values.h"
#include "page_texts.h"
#include "text_helpers.h"
#include "texts.h"
#include "value_text.h"

namespace ddc::tool {

using host::DDValue;
using host::HostError;

namespace {

// The editor's status when a transfer has completed.
constexpr std::string_view kReadDone = "EXIT_READ_TABLE";
// These are compared with the status value's text, not its raw value, so they must match what
// ValueText gives in English.
constexpr std::string_view kWriteDone = "EXIT_WRITE_TABLE";

// The text is always in English, whatever the user's language, so that TransferProblem's
// comparison with kReadDone and kWriteDone holds.
std::string StatusText(refhost::ReferenceHost& host, const TableEditor& editor, const DDValue& status) {
  return ValueText(*host.BuildVariable(editor.status), status, kEnglish);
}

// The points whose level and volume variables both are among the names.
std::vector<std::size_t> PointsAmong(const TableEditor& editor, const std::vector<std::string>& names) {
  std::vector<std::size_t> points;
  // The loop stops at the shorter of the two lists. A point counts only when both its level and
  // its volume were taken, so a point with only its level taken is left out.
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    if (Holds(names, editor.levels[n]) && Holds(names, editor.volumes[n])) points.push_back(n);
  return points;
}

// "linearisation manual, customer unit %": each variable as the host holds it now.
std::string Shown(refhost::ReferenceHost& host, const std::vector<std::string>& variables, const std::string& lang) {
  std::string text;
  for (const auto& variable : variables) {
    const auto view = ViewOf(host, variable, lang);
    // Entries are joined with ", ", and the unit is added only when it is not empty. Example: two
    // variables give "Mode manual, Unit %".
    text += (text.empty() ? "" : ", ") + view.label + " " + view.value + (view.unit.empty() ? "" : " " + view.unit);
  }
  return text;
}

// What the device took besides the table's points.
std::vector<std::string> TakenBesidePoints(const TableEditor& editor, const refhost::RunRecord& record) {
  std::vector<std::string> others;
  // Keeps the names that are neither a level nor a volume variable, in the order of record.taken.
  for (const auto& name : record.taken)
    if (!Holds(editor.levels, name) && !Holds(editor.volumes, name)) others.push_back(name);
  return others;
}

// For the table write: the points the device took and the other values it took.
std::string TableWriteLeft(refhost::ReferenceHost& host, const TableEditor& editor, const refhost::RunRecord& record,
                           const std::string& lang) {
  const auto taken = PointsAmong(editor, record.taken);
  const auto others = TakenBesidePoints(editor, record);
  // The total is editor.levels.size(). Example: 10 of 32 points taken gives " after 10 of 32
  // points: the device keeps the new points " followed by PointRanges of those 10 indices, then
  // any other values taken.
  return " after " + std::to_string(taken.size()) + " of " + std::to_string(editor.levels.size()) +
         " points: the device keeps " + (taken.empty() ? "its old points" : "the new points " + PointRanges(taken)) +
         (others.empty() ? "" : ", " + Shown(host, others, lang)) + "; run the write again or restore";
}

std::string DeviceLeft(refhost::ReferenceHost& host, const TableEditor& editor, const RunOutcome& outcome,
                       const std::string& lang) {
  const auto& record = outcome.record;
  // The point-by-point account is used only for the editor's write method when something was
  // written. Otherwise the message lists what the device took, or tells "nothing written" apart
  // from writes the device never confirmed.
  if (outcome.method == editor.write_method && !record.written.empty())
    return TableWriteLeft(host, editor, record, lang);
  if (!record.taken.empty()) return "; the device took " + Shown(host, record.taken, lang);
  return record.written.empty() ? "; nothing was written to the device" : "; the device confirmed no write";
}

std::optional<std::string> MissingPoint(refhost::ReferenceHost& host, const TableEditor& editor) {
  const auto missing = MissingPoints(host, editor);
  // Only the first missing point is named, however many are missing.
  if (missing.empty()) return std::nullopt;
  return "the device sent no value for point " + std::to_string(missing.front());
}

// Why a transfer's run that was not aborted did not complete, going by its last status, or nothing
// when it did.
std::optional<std::string> TransferProblem(refhost::ReferenceHost& host, const TableEditor& editor, Transfer transfer,
                                           const DDValue& status) {
  // The status is checked first. Only a read then checks for empty points; a write is judged by
  // its final status alone.
  const bool read = transfer == Transfer::kRead;
  const auto& method = read ? editor.read_method : editor.write_method;
  const auto last = StatusText(host, editor, status);
  if (last != (read ? kReadDone : kWriteDone)) return method + " did not complete the transfer: it ended " + last;
  // The read check is done inside the condition: a write yields nullopt here, so its missing
  // points are never looked up.
  if (const auto missing = read ? MissingPoint(host, editor) : std::nullopt)
    return method + " ended " + last + ", but " + *missing;
  return std::nullopt;
}

}  // namespace

// Every text is passed through InLanguage with the watch's language before it reaches the
// listener.
void RunWatch::Show(const std::string& text) { listener_.Text(InLanguage(text, lang_)); }

void RunWatch::Saved(const std::string& variable, const DDValue& value) {
  if (variable == editor_.status) {
    // Every status is recorded, repeats included, but the listener hears only of changes.
    // RunOnDevice relies on the full list, testing whether it is empty and reading its last value.
    const bool changed = statuses_.empty() || !(statuses_.back() == value);
    statuses_.push_back(value);
    if (changed) listener_.Status(ValueText(*host_.BuildVariable(variable), value, lang_));
  } else if (variable == editor_.progress) {
    // A missing or non-whole progress value counts as 0, and negatives are clamped to 0 before the
    // cast, so the size_t cannot wrap. The total reported is the number of level points.
    const auto done = std::max<std::int64_t>(hart::WholeOf(value).value_or(0), 0);
    listener_.Progress(static_cast<std::size_t>(done), editor_.levels.size());
  }
}

bool RunWatched(refhost::ReferenceHost& host, const std::string& method, const std::shared_ptr<RunWatch>& watch) {
  // The watch is attached before the run and detached on both the normal and the exceptional path,
  // so the host never calls it after this returns.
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

RunOutcome RunOnDevice(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method,
                       const std::shared_ptr<RunWatch>& watch) {
  const auto transfer = TransferOf(editor, method);
  const bool read = transfer == Transfer::kRead;
  // Before a read, every level and volume is set to an empty DDValue. A point the device never
  // sends then stays empty, and MissingPoints can find it.
  if (read)
    for (const auto* points : {&editor.levels, &editor.volumes})
      for (const auto& point : *points) host.SetValue(point, DDValue());
  // aborted is the negation of RunWatched's result; record is taken from the host once the run has
  // ended.
  RunOutcome outcome{method, !RunWatched(host, method, watch), std::nullopt, host.LastRun()};
  // The order matters: for a transfer, no status at all is reported first, even when the run was
  // aborted; an abort comes before the status check. This line dereferences watch whenever the
  // method is a transfer, so a transfer needs a non-null watch. A method that is not a transfer
  // gets a problem only when aborted.
  if (transfer && watch->Statuses().empty()) outcome.problem = method + " ended before the transfer began";
  else if (outcome.aborted) outcome.problem = method + " was aborted";
  else if (transfer) outcome.problem = TransferProblem(host, editor, *transfer, watch->Statuses().back());
  return outcome;
}

ReadBack ReadBackFromDevice(refhost::DeviceAccess& access, const RunOutcome& outcome) {
  ReadBack read_back;
  // The written names come first, in record order, followed by the saved names not already among
  // them.
  auto wanted = outcome.record.written;
  for (const auto& name : outcome.record.saved)
    if (!Holds(wanted, name)) wanted.push_back(name);
  for (const auto& name : wanted) {
    // A name already read or one the access cannot read is skipped.
    if (Holds(read_back.read, name) || !access.Readable(name)) continue;
    try {
      access.Read(name);
    } catch (const HostError& error) {
      // The first HostError stops the reading. Names read before it stay in read, while the
      // failing name is not added. Other exceptions propagate.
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
  // All refusals are joined with "; ".
  for (const auto& problem : refused) refusals += (refusals.empty() ? "" : "; ") + problem;
  if (!outcome.problem && refused.empty()) return std::nullopt;
  // A run with no problem but with refusals still gets a failure text.
  if (!outcome.problem) return outcome.method + " ended, but the device refused: " + refusals;
  // What the device was left with is added only when the run could have changed it, that is, when
  // it was aborted or wrote something.
  const bool changed_device = outcome.aborted || !outcome.record.written.empty();
  return *outcome.problem + (changed_device ? DeviceLeft(host, editor, outcome, lang) : "") +
         (refused.empty() ? "" : "; the device refused: " + refusals);
}

std::string TableWriteSummary(refhost::ReferenceHost& host, const TableEditor& editor, const RunOutcome& outcome,
                              const std::string& lang) {
  const auto others = TakenBesidePoints(editor, outcome.record);
  // The count is of points whose level and volume were both taken, as in "32 points written",
  // followed by the other values taken, as the host now holds them.
  return std::to_string(PointsAmong(editor, outcome.record.taken).size()) + " " + PageText("points_written", lang) +
         (others.empty() ? "" : "; " + Shown(host, others, lang));
}

}  // namespace ddc::tool
