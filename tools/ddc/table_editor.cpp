#include "table_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

double Number(const DDValue& value) {
  return value.IsEmpty() || value.IsText() ? NAN : hart::RealOf(value).value_or(NAN);
}

std::string Exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string StatusText(refhost::ReferenceHost& host, const TableEditor& editor, const DDValue& status) {
  return ValueText(*host.BuildVariable(editor.status), status, kEnglish);
}

std::optional<std::string> MissingPoint(refhost::ReferenceHost& host, const TableEditor& editor) {
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    if (host.Value(editor.levels[n]).IsEmpty() || host.Value(editor.volumes[n]).IsEmpty())
      return "the device sent no value for point " + std::to_string(n);
  return std::nullopt;
}

}  // namespace

TableEditor FindTableEditor(refhost::ReferenceHost& host) {
  return {Points(host, kLevels),      Points(host, kVolumes),    NameAt(host, kReadMethod),
          NameAt(host, kWriteMethod), NameAt(host, kStatus),     NameAt(host, kProgress),
          NameAt(host, kLevelUnit),   NameAt(host, kVolumeUnit), NameAt(host, kEditable)};
}

std::vector<TablePoint> TableOf(refhost::ReferenceHost& host, const TableEditor& editor) {
  std::vector<TablePoint> table;
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    table.push_back({Number(host.Value(editor.levels[n])), Number(host.Value(editor.volumes[n]))});
  return table;
}

std::string UnitText(refhost::ReferenceHost& host, const std::string& unit_variable, std::string_view lang) {
  const auto& value = host.Value(unit_variable);
  return value.IsEmpty() ? std::string() : ValueText(*host.BuildVariable(unit_variable), value, lang);
}

void RunWatch::Show(const std::string& text) { listener_.Text(InLanguage(text, lang_)); }

void RunWatch::Saved(const std::string& variable, const DDValue& value) {
  if (variable == editor_.status) {
    const bool changed = statuses_.empty() || !(statuses_.back() == value);
    statuses_.push_back(value);
    if (changed) listener_.Status(ValueText(*host_.BuildVariable(variable), value, lang_));
  } else if (variable == editor_.progress) {
    const auto done = std::max<std::int64_t>(hart::WholeOf(value).value_or(0), 0);
    listener_.Progress(static_cast<std::size_t>(done), editor_.levels.size());
  }
}

bool RunWatched(refhost::ReferenceHost& host, const std::string& method, const std::shared_ptr<RunWatch>& watch) {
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

std::optional<std::string> RunTransfer(refhost::ReferenceHost& host, const TableEditor& editor, Transfer transfer,
                                       const std::shared_ptr<RunWatch>& watch) {
  const bool read = transfer == Transfer::kRead;
  const auto& method = read ? editor.read_method : editor.write_method;
  if (read)
    for (const auto* points : {&editor.levels, &editor.volumes})
      for (const auto& point : *points) host.SetValue(point, DDValue());
  RunWatched(host, method, watch);
  const auto& statuses = watch->Statuses();
  if (statuses.empty()) return method + " ended before the transfer began";
  const auto last = StatusText(host, editor, statuses.back());
  if (last != (read ? kReadDone : kWriteDone)) return method + " did not complete the transfer: it ended " + last;
  if (const auto missing = read ? MissingPoint(host, editor) : std::nullopt)
    return method + " ended " + last + ", but " + *missing;
  return std::nullopt;
}

void CheckTable(refhost::ReferenceHost& host, const TableEditor& editor, const std::vector<TablePoint>& table) {
  if (!host.BuildVariable(editor.editable)->Handling(host::kHandlingWrite))
    throw RefusedNow("the table cannot be written at the current access level (" + AccessLevel(host) + ")");
  for (std::size_t n = 0; n < table.size() && n < editor.levels.size() && n < editor.volumes.size(); ++n) {
    try {
      CheckedValue(host, editor.levels[n], Exact(table[n].level));
      CheckedValue(host, editor.volumes[n], Exact(table[n].volume));
    } catch (const Refusal& refusal) {
      throw CsvError(kFirstPointLine + n, refusal.what());
    }
  }
}

void EnterTable(refhost::DeviceAccess& access, const TableEditor& editor, const std::vector<TablePoint>& table) {
  for (std::size_t n = 0; n < table.size() && n < editor.levels.size() && n < editor.volumes.size(); ++n) {
    access.Edit(editor.levels[n], table[n].level);
    access.Edit(editor.volumes[n], table[n].volume);
  }
}

}  // namespace ddc::tool
