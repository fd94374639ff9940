/*
 * Locates the linearisation table's variables and methods by walking fixed member paths through
 * the description's collections. It then reads, checks and enters the table through the host.
 * FindTableEditor turns every path into a name once, and the other functions work only on those
 * names. TableOf reads the held values, and RequireWhatItSends refuses a write while points lack
 * values. CheckTable tests the access level and every point before anything is entered, and
 * EnterTable then edits the points in. ReadForTableWrite gets what a write looks up beforehand.
 */
#include "table_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "access_levels.h"
#include "ddc/item_names.h"
#include "ddc/member_names.h"
#include "host/hart/values.h"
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

// The table arrays sit two members down from the collection; the methods and variables sit three
// down.
const Path kLevels = {names::LinearisationTables, {members::DDLin_00, members::DDLin_XValArr_00}};
const Path kVolumes = {names::LinearisationTables, {members::DDLin_00, members::DDLin_YValArr_00}};
const Path kReadMethod = {names::LinearisationMethods,
                          {members::DDLin_00, members::DDLin_00, members::DDLin_ReadTable}};
const Path kWriteMethod = {names::LinearisationMethods,
                           {members::DDLin_00, members::DDLin_00, members::DDLin_WriteTable}};
const Path kStatus = {names::LinearisationVariables, {members::DDLin_00, members::DDLin_00, members::DDLin_StatusCB}};
const Path kProgress = {names::LinearisationVariables,
                        {members::DDLin_00, members::DDLin_00, members::DDLin_ProgressCB}};
const Path kLevelUnit = {names::LinearisationVariables,
                         {members::DDLin_00, members::DDLin_00, members::DDLin_InputUnit}};
const Path kVolumeUnit = {names::LinearisationVariables,
                          {members::DDLin_00, members::DDLin_00, members::DDLin_OutputUnit}};
const Path kEditable = {names::LinearisationVariables, {members::DDLin_00, members::DDLin_00, members::DDLin_TypeX}};

// Each step needs the current item to be a collection. A member that is missing, or a step into
// anything else, throws HostError naming the dotted path walked so far.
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

// Element names are ordered by their index, not by the listed order. Elements without an index or
// an item are skipped, and an array without elements gives none.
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
  // An empty or text value, or one RealOf cannot read, gives NaN.
  return value.IsEmpty() || value.IsText() ? NAN : hart::RealOf(value).value_or(NAN);
}

std::string Exact(double value) {
  char text[40];
  // Seventeen significant digits read back as the same double, so CheckedValue judges exactly the
  // value that is entered.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::vector<std::size_t> MissingPoints(refhost::ReferenceHost& host, const TableEditor& editor) {
  std::vector<std::size_t> missing;
  // Only points that have both a level and a volume variable are looked at.
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    if (host.Value(editor.levels[n]).IsEmpty() || host.Value(editor.volumes[n]).IsEmpty()) missing.push_back(n);
  return missing;
}

// Expects ascending numbers. {3, 7, 8, 9} gives "3, 7–9", and a run of two such as {7, 8} gives
// "7–8".
std::string PointRanges(const std::vector<std::size_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    auto last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    text += (text.empty() ? "" : ", ") + std::to_string(numbers[i]);
    if (last > i) text += "–" + std::to_string(numbers[last]);
    i = last;
  }
  return text;
}

TableEditor FindTableEditor(refhost::ReferenceHost& host) {
  // The order follows TableEditor's fields. Any missing path throws, so no partial editor is
  // returned.
  return {Points(host, kLevels),      Points(host, kVolumes),    NameAt(host, kReadMethod),
          NameAt(host, kWriteMethod), NameAt(host, kStatus),     NameAt(host, kProgress),
          NameAt(host, kLevelUnit),   NameAt(host, kVolumeUnit), NameAt(host, kEditable)};
}

std::vector<TablePoint> TableOf(refhost::ReferenceHost& host, const TableEditor& editor) {
  std::vector<TablePoint> table;
  // A point without a value comes out as NaN, not 0.
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    table.push_back({Number(host.Value(editor.levels[n])), Number(host.Value(editor.volumes[n]))});
  return table;
}

std::string UnitText(refhost::ReferenceHost& host, const std::string& unit_variable, std::string_view lang) {
  const auto unit = host.BuildVariable(unit_variable);  // built even without a value: it is looked up
  return unit->Value().IsEmpty() ? std::string() : ValueText(*unit, unit->Value(), lang);
}

std::optional<Transfer> TransferOf(const TableEditor& editor, const std::string& method) {
  // The read method is matched first.
  if (method == editor.read_method) return Transfer::kRead;
  if (method == editor.write_method) return Transfer::kWrite;
  return std::nullopt;
}

void RequireWhatItSends(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method) {
  if (method != editor.write_method) return;
  const auto missing = MissingPoints(host, editor);
  if (missing.empty()) return;
  // When every point is missing, the message says the table is empty instead of listing them all.
  const auto what = missing.size() == editor.levels.size() ? std::string("the table has no points")
                                                           : "the table has no value at points " + PointRanges(missing);
  throw RefusedNow(what + ": read it or enter all " + std::to_string(editor.levels.size()) + " first");
}

void CheckTable(refhost::ReferenceHost& host, const TableEditor& editor, const std::vector<TablePoint>& table) {
  // Access is checked first, through the write handling of the editable variable, before any
  // point.
  if (!host.BuildVariable(editor.editable)->Handling(host::kHandlingWrite))
    throw RefusedNow("the table cannot be written at the current access level (" + AccessWords(host) + "); " +
                     HowToUnlock());
  // Points past the end of either variable list are not checked.
  for (std::size_t n = 0; n < table.size() && n < editor.levels.size() && n < editor.volumes.size(); ++n) {
    try {
      CheckedValue(host, editor.levels[n], Exact(table[n].level));
      CheckedValue(host, editor.volumes[n], Exact(table[n].volume));
    } catch (const Refusal& refusal) {
      // Only the first refused point is reported, with its number; the points after it are not
      // checked.
      throw PointRefused(n, refusal.what());
    }
  }
}

void ReadForTableWrite(Connection& connection, const TableEditor& editor) {
  auto& host = connection.Host();
  connection.ReadFor(
      [&] {
        // These lookups are made only for what they read; their results are dropped, and lang is
        // left empty.
        host.BuildVariable(editor.editable);
        UnitText(host, editor.level_unit, "");
        UnitText(host, editor.volume_unit, "");
      },
      {editor.level_unit, names::parCustomerUnit});
}

void EnterTable(refhost::DeviceAccess& access, const TableEditor& editor, const std::vector<TablePoint>& table) {
  for (std::size_t n = 0; n < table.size() && n < editor.levels.size() && n < editor.volumes.size(); ++n) {
    // Each point's level is entered before its volume, in point order, as doubles rather than the
    // text CheckTable checked.
    access.Edit(editor.levels[n], table[n].level);
    access.Edit(editor.volumes[n], table[n].volume);
  }
}

}  // namespace ddc::tool
