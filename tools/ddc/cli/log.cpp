/*
 * Prints the change log read from a file, either as one JSON document or as a table of time, who,
 * from, device and change. FieldText turns any JSON field into cell text. DeviceText joins a
 * device's long address and tag. WhatChanged picks the method form, the withheld form or the
 * old-to-new form of each change.
 */
#include "log.h"

#include "tools/ddc/view/change_log.h"
#include "tools/ddc/view/columns.h"

namespace ddc::tool {

namespace {

std::string FieldText(const Json& field) {
  // Strings are shown bare, null as empty, and anything else as its JSON text: 12.5 stays 12.5 and
  // true shows as true.
  return field.is_string() ? field.get<std::string>() : field.is_null() ? "" : field.dump();
}

// A change in a few words: "VARIABLE: OLD -> NEW", "VARIABLE written, its value withheld", or
// "run METHOD: OUTCOME".
std::string WhatChanged(const Json& change) {
  if (change.contains("method"))
    return "run " + FieldText(change["method"]) + ": " + FieldText(change.value("outcome", Json()));
  const auto variable = FieldText(change.value("variable", Json()));
  if (change.value("withheld", false)) return variable + " written, its value withheld";
  const auto old = change.value("old", Json());
  // A change without an old value shows "?": {"variable":"TAG","new":"T2"} gives "TAG: ? -> T2".
  return variable + ": " + (old.is_null() ? "?" : FieldText(old)) + " -> " + FieldText(change["new"]);
}

std::string DeviceText(const Json& device) {
  const auto tag = device.value("tag", Json());
  // The tag is appended after a space only when it is a string: address X with tag T1 gives "X
  // T1", and with no tag just "X".
  return FieldText(device.value("long_address", Json())) + (tag.is_string() ? " " + tag.get<std::string>() : "");
}

}  // namespace

void RunLog(const std::filesystem::path& file, std::optional<std::size_t> tail, bool json, std::ostream& out) {
  // Read(tail) returns the last tail changes, or all of them when tail is not given; the JSON
  // output keeps them exactly as read.
  const auto changes = ChangeLog(file).Read(tail);
  if (json) {
    out << Serialize({{"file", file.string()}, {"changes", changes}}, 2) << '\n';
    return;
  }
  // An empty log gives one line naming the file instead of a table with only its heading.
  if (changes.empty()) {
    out << "no changes logged in " << file.string() << '\n';
    return;
  }
  Columns table;
  table.Row({"time", "who", "from", "device", "change"});
  for (const auto& change : changes)
    table.Row({FieldText(change.value("time", Json())), FieldText(change.value("who", Json())),
               FieldText(change.value("from", Json())), DeviceText(change.value("device", Json::object())),
               WhatChanged(change)});
  table.Print(out);
}

}  // namespace ddc::tool
