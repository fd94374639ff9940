/*
 * Formats variable views for printing: table cells, JSON indented by two, and a table of the
 * values that changed since a snapshot. Each row of that table shows the old value beside the new
 * one.
 */
#include "presentation.h"

#include "tools/ddc/view/value_text.h"

namespace ddc::tool {

namespace {

// A value without a unit stands alone; otherwise a space joins the two, so "12" and "mA" give "12
// mA".
std::string WithUnit(const VariableView& view) { return view.unit.empty() ? view.value : view.value + " " + view.unit; }

}  // namespace

std::vector<std::string> Cells(const VariableView& view, bool live) {
  // Not valid outranks writable, and live only appends to the state, e.g. "writable, live".
  const std::string state = !view.valid ? "not valid" : view.writable ? "writable" : "read only";
  return {view.label, WithUnit(view), live ? state + ", live" : state, view.name};
}

void PrintJson(const Json& document, std::ostream& out) { out << Serialize(document, 2) << '\n'; }

void PrintChanges(refhost::ReferenceHost& host, const Values& before, const std::string& lang, std::ostream& out) {
  const auto changed = ChangedSince(host, before);
  if (changed.empty()) {
    out << "no value changed\n";
    return;
  }
  Columns columns;
  for (const auto& name : changed) {
    const auto view = ViewOf(host, name, lang);
    // The old value goes through ValueText with the variable built by the host, so it is formatted
    // the same way as the current one.
    const auto was = ValueText(*host.BuildVariable(name), before.at(name), lang);
    columns.Row({view.label, WithUnit(view), "was " + was, name});
  }
  columns.Print(out);
}

}  // namespace ddc::tool
