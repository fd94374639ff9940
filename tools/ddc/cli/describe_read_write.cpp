/*
 * Runs the describe, read and write commands over a Connection built from CreateDataModel. Each
 * command checks its menu or variable names against the host's description before Connection::Run,
 * so a wrong name is refused without contacting the device. Inside Run, ReadFor gets a callback
 * that renders the same views the output needs, so the values they show are fetched. The views are
 * then rendered for real, as text through Columns or as JSON. WriteOn checks every assignment
 * against a layer of planned values before writing, and returns the values held before the writes.
 */
#include "describe_read_write.h"

#include <sstream>

#include "ddc/component.h"
#include "presentation.h"
#include "tools/ddc/view/access_levels.h"
#include "tools/ddc/view/navigation.h"
#include "tools/ddc/view/view_json.h"
#include "tools/ddc/view/write_check.h"

namespace ddc::tool {

namespace {


struct Assignment {
  std::string name;
  std::string text;
};

Assignment ParseAssignment(const std::string& argument) {
  const auto equals = argument.find('=');
  // A missing or leading '=' is refused, but an empty value is kept. Only the first '=' splits, so
  // "A=b=c" gives name "A" and text "b=c".
  if (equals == std::string::npos || equals == 0) throw Refusal(argument + ": expected NAME=VALUE");
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

void RequireVariables(refhost::ReferenceHost& host, const std::vector<std::string>& names) {
  for (const auto& name : names)
    if (!host.Find(name, host::kVariableKind)) throw Refusal("no variable " + name);
}

// The views are built and discarded; this runs inside ReadFor, where building them is what makes
// their values get read.
void ViewsOf(refhost::ReferenceHost& host, const std::vector<std::string>& names, const std::string& lang) {
  for (const auto& name : names) ViewOf(host, name, lang);
}

Json IdentityJson(refhost::ReferenceHost& host, const DeviceOptions& device) {
  const auto info = CreateKernelInformation();
  return {{"device_name", info->DeviceName()},
          {"description", info->DeviceDescription()},
          {"manufacturer", info->ManufacturerName()},
          {"device", device.device},
          {"tag", TagText(host)},
          {"device_id", DeviceIdText(host)},
          {"access", AccessWords(host)}};
}

void PrintIdentity(const Json& identity, std::ostream& out) {
  Columns columns;
  columns.Row({"device name", identity["device_name"]});
  columns.Row({"description", identity["description"]});
  columns.Row({"manufacturer", identity["manufacturer"]});
  columns.Row({"device", identity["device"].get<std::string>() + ", tag " + identity["tag"].get<std::string>() +
                             ", device id " + identity["device_id"].get<std::string>()});
  columns.Row({"access", identity["access"]});
  columns.Print(out);
}

bool IsLiveVariable(refhost::ReferenceHost& host, const std::string& variable) {
  return IsLive(*host.BuildVariable(variable));
}

// What the device measures: the values the menu shows that it keeps changing and no access level
// lets anyone write.
std::vector<std::string> MeasuredValues(refhost::ReferenceHost& host, const std::string& menu) {
  std::vector<std::string> measured;
  for (const auto& variable : MenuVariables(host, menu))
    if (IsLiveVariable(host, variable) && host.VariableValidity(variable) && !WritableAtSomeLevel(host, variable))
      measured.push_back(variable);
  return measured;
}

void PrintMeasured(refhost::ReferenceHost& host, const std::vector<std::string>& measured, const std::string& lang,
                   std::ostream& out) {
  Columns columns;
  columns.Line("measured values");
  for (const auto& variable : measured) columns.Row(Cells(ViewOf(host, variable, lang), true), kIndent);
  columns.Print(out);
}

void PrintTree(refhost::ReferenceHost& host, const std::string& menu, const std::string& lang, std::ostream& out) {
  Columns columns;
  for (const auto& entry : MenuTree(host, menu, lang)) {
    // Indentation grows with depth, so an entry at depth 2 is indented by 2 * kIndent.
    const auto indent = entry.depth * kIndent;
    switch (entry.kind) {
      case MenuEntry::Kind::kMenu: columns.Line(entry.label, indent); break;
      case MenuEntry::Kind::kVariable:
        columns.Row(Cells(*entry.variable, IsLiveVariable(host, entry.name)), indent);
        break;
      case MenuEntry::Kind::kMethod: columns.Row({entry.label, "(method)", "", entry.name}, indent); break;
      case MenuEntry::Kind::kOther: columns.Row({entry.label, "", "", entry.name}, indent); break;
    }
  }
  columns.Print(out);
}

Json TreeJson(refhost::ReferenceHost& host, const std::string& menu, const std::string& lang) {
  Json entries = Json::array();
  for (const auto& entry : MenuTree(host, menu, lang)) {
    // Entries holding a variable get the full VariableJson; menus, methods and other entries get
    // only kind, name and label. Every entry then gets its depth.
    Json json = entry.variable ? VariableJson(host, entry.name, lang)
                               : Json{{"kind", KindWord(entry.kind)}, {"name", entry.name}, {"label", entry.label}};
    json["depth"] = entry.depth;
    entries.push_back(std::move(json));
  }
  return entries;
}

Json VariablesJson(refhost::ReferenceHost& host, const std::vector<std::string>& names, const std::string& lang) {
  Json variables = Json::array();
  for (const auto& name : names) variables.push_back(VariableJson(host, name, lang));
  return variables;
}

}  // namespace

void RunDescribe(const DeviceOptions& device, const std::string& menu, const std::string& lang, bool json,
                 std::ostream& out) {
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  if (!host.Find(menu, host::kMenuKind)) throw Refusal("no menu " + menu);
  // print runs twice: first into a discarded stream inside ReadFor, so every value it shows is
  // read, and then into out with those values.
  const auto print = [&](std::ostream& to) {
    PrintIdentity(IdentityJson(host, device), to);
    to << '\n';
    if (const auto measured = MeasuredValues(host, menu); !measured.empty()) {
      PrintMeasured(host, measured, lang, to);
      to << '\n';
    }
    PrintTree(host, menu, lang, to);
  };
  connection.Run([&] {
    const auto failures = connection.ReadFor([&] {
      std::ostringstream unused;
      print(unused);
    });
    // The JSON is built after the reads, so identity and measured values are recomputed from what
    // was just fetched; failures become "not_read".
    if (json) {
      PrintJson({{"identity", IdentityJson(host, device)},
                 {"measured", VariablesJson(host, MeasuredValues(host, menu), lang)},
                 {"menu", TreeJson(host, menu, lang)},
                 {"not_read", failures}},
                out);
      return;
    }
    print(out);
    // Values that failed to read are listed after the text, each with its reason.
    for (const auto& [variable, reason] : failures) out << "not read: " << reason << '\n';
  });
}

void RunRead(const DeviceOptions& device, const std::vector<std::string>& names, const std::string& lang, bool json,
             std::ostream& out) {
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  // Every name is checked before Run, so one unknown name sends nothing.
  RequireVariables(host, names);
  connection.Run([&] {
    connection.ReadFor([&] { ViewsOf(host, names, lang); }, names);
    if (json) return PrintJson({{"variables", VariablesJson(host, names, lang)}}, out);
    Columns columns;
    for (const auto& name : names) columns.Row(Cells(ViewOf(host, name, lang)));
    columns.Print(out);
  });
}

Values WriteOn(Connection& connection, const std::vector<std::string>& assignments, const std::string& lang) {
  std::vector<Assignment> parsed;
  // All arguments are parsed first, and then every name is looked up, so a malformed argument or
  // an unknown variable is refused before Run.
  for (const auto& argument : assignments) parsed.push_back(ParseAssignment(argument));
  auto& host = connection.Host();
  for (const auto& assignment : parsed) RequireVariables(host, {assignment.name});
  std::vector<std::string> names;
  for (const auto& assignment : parsed) names.push_back(assignment.name);
  Values before;
  connection.Run([&] {
    connection.ReadFor([&] { ViewsOf(host, names, lang); });
    // Each value is checked as the variable will be built once the values before it are written.
    refhost::ValueLayer planned;
    std::vector<host::DDValue> values;
    for (const auto& assignment : parsed) {
      host.BuildingWith(planned, [&] { values.push_back(CheckedValue(host, assignment.name, assignment.text)); });
      planned[assignment.name] = values.back();
    }
    // Captured after every check passes and before the first write, so the returned values are
    // those the host held before this command.
    before = CurrentValues(host);
    // Writes go in argument order with the checked values; if one write throws, the earlier ones
    // have already been sent.
    for (std::size_t i = 0; i < parsed.size(); ++i) connection.Access().Write(parsed[i].name, values[i]);
  });
  return before;
}

// Each argument is parsed again; the first access-code assignment that unlocks nothing throws
// RefusedNow.
void RefuseCodesUnlockingNothing(refhost::ReferenceHost& host, const std::vector<std::string>& assignments) {
  for (const auto& argument : assignments)
    if (const auto nothing = UnlocksNothing(host, ParseAssignment(argument).name)) throw RefusedNow(*nothing);
}

void RunWrite(const DeviceOptions& device, const std::vector<std::string>& assignments, const std::string& lang,
              bool json, std::ostream& out) {
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  const auto before = WriteOn(connection, assignments, lang);
  // The changes are printed before the unlock check, so they are shown even when RefusedNow
  // follows.
  if (json) PrintJson({{"changed", ChangedJson(host, before, lang)}}, out);
  else PrintChanges(host, before, lang, out);
  // After the state is kept: the device took the code.
  RefuseCodesUnlockingNothing(host, assignments);
}

}  // namespace ddc::tool
