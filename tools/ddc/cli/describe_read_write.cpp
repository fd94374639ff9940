#include "describe_read_write.h"

#include <sstream>

#include "ddc/component.h"
#include "presentation.h"
#include "tools/ddc/view/write_check.h"

namespace ddc::tool {

namespace {

constexpr std::size_t kIndent = 2;

struct Assignment {
  std::string name;
  std::string text;
};

Assignment ParseAssignment(const std::string& argument) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos || equals == 0) throw Refusal(argument + ": expected NAME=VALUE");
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

void RequireVariables(refhost::ReferenceHost& host, const std::vector<std::string>& names) {
  for (const auto& name : names)
    if (!host.Find(name, host::kVariableKind)) throw Refusal("no variable " + name);
}

void ViewsOf(refhost::ReferenceHost& host, const std::vector<std::string>& names, const std::string& lang) {
  for (const auto& name : names) ViewOf(host, name, lang);
}

void PrintIdentity(refhost::ReferenceHost& host, const DeviceOptions& device, std::ostream& out) {
  const auto info = CreateKernelInformation();
  Columns columns;
  columns.Row({"device name", info->DeviceName()});
  columns.Row({"description", info->DeviceDescription()});
  columns.Row({"manufacturer", info->ManufacturerName()});
  columns.Row({"device", device.device + ", tag " + TagText(host) + ", device id " + DeviceIdText(host)});
  columns.Row({"access", AccessLevel(host)});
  columns.Print(out);
}

void PrintTree(refhost::ReferenceHost& host, const std::string& menu, const std::string& lang, std::ostream& out) {
  Columns columns;
  for (const auto& entry : MenuTree(host, menu, lang)) {
    const auto indent = entry.depth * kIndent;
    switch (entry.kind) {
      case MenuEntry::Kind::kMenu: columns.Line(entry.label, indent); break;
      case MenuEntry::Kind::kVariable: columns.Row(Cells(*entry.variable), indent); break;
      case MenuEntry::Kind::kMethod: columns.Row({entry.label, "(method)", "", entry.name}, indent); break;
      case MenuEntry::Kind::kOther: columns.Row({entry.label, "", "", entry.name}, indent); break;
    }
  }
  columns.Print(out);
}

}  // namespace

void RunDescribe(const DeviceOptions& device, const std::string& menu, const std::string& lang, std::ostream& out) {
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  if (!host.Find(menu, host::kMenuKind)) throw Refusal("no menu " + menu);
  const auto print = [&](std::ostream& to) {
    PrintIdentity(host, device, to);
    to << '\n';
    PrintTree(host, menu, lang, to);
  };
  connection.Run([&] {
    const auto failures = connection.ReadFor([&] {
      std::ostringstream unused;
      print(unused);
    });
    print(out);
    for (const auto& [variable, reason] : failures) out << "not read: " << reason << '\n';
  });
}

void RunRead(const DeviceOptions& device, const std::vector<std::string>& names, const std::string& lang,
             std::ostream& out) {
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  RequireVariables(host, names);
  connection.Run([&] {
    connection.ReadFor([&] { ViewsOf(host, names, lang); }, names);
    Columns columns;
    for (const auto& name : names) columns.Row(Cells(ViewOf(host, name, lang)));
    columns.Print(out);
  });
}

void RunWrite(const DeviceOptions& device, const std::vector<std::string>& assignments, const std::string& lang,
              std::ostream& out) {
  std::vector<Assignment> parsed;
  for (const auto& argument : assignments) parsed.push_back(ParseAssignment(argument));
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  for (const auto& assignment : parsed) RequireVariables(host, {assignment.name});
  std::vector<std::string> names;
  for (const auto& assignment : parsed) names.push_back(assignment.name);
  connection.Run([&] {
    connection.ReadFor([&] { ViewsOf(host, names, lang); });
    // Each value is checked as the variable will be built once the values before it are written.
    refhost::ValueLayer planned;
    std::vector<host::DDValue> values;
    for (const auto& assignment : parsed) {
      host.BuildingWith(planned, [&] { values.push_back(CheckedValue(host, assignment.name, assignment.text)); });
      planned[assignment.name] = values.back();
    }
    const auto before = CurrentValues(host);
    for (std::size_t i = 0; i < parsed.size(); ++i) connection.Access().Write(parsed[i].name, values[i]);
    PrintChanges(host, before, lang, out);
  });
}

}  // namespace ddc::tool
