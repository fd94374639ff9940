// ddc run, ddc table read and ddc table write: method runs shown as they go.

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>

#include "device_commands.h"
#include "presentation.h"
#include "progress.h"
#include "table_csv.h"
#include "table_editor.h"
#include "table_plot.h"

namespace ddc::tool {

namespace {

struct FailAt {
  int exchange;
  sim::Fault fault;
};

struct NamedFault {
  std::string_view name;
  sim::Fault fault;
};

const NamedFault kNamedFaults[] = {{"timeout", sim::Fault::NoAnswer()}, {"comm", sim::Fault::CommError()}};

template <class Int>
std::optional<Int> Whole(std::string_view text) {
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// N[:KIND], KIND timeout (the default), comm or a response code.
FailAt ParseFailAt(std::string_view text) {
  const auto colon = std::min(text.find(':'), text.size());
  const auto exchange = Whole<int>(text.substr(0, colon));
  if (!exchange || *exchange < 1) throw Refusal("--fail-at " + std::string(text) + ": N is a whole number from 1");
  if (colon == text.size()) return {*exchange, sim::Fault::NoAnswer()};
  const auto kind = text.substr(colon + 1);
  for (const auto& named : kNamedFaults)
    if (named.name == kind) return {*exchange, named.fault};
  if (const auto code = Whole<std::uint8_t>(kind)) return {*exchange, sim::Fault::Response(*code)};
  throw Refusal("--fail-at " + std::string(text) + ": KIND is timeout, comm or a response code 0 to 255");
}

bool IsTerminal(std::ostream& out) { return &out == &std::cout && ::isatty(STDOUT_FILENO) == 1; }

std::string ReadCsvFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Refusal("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

// A transfer's run, shown as it goes; throws when it did not complete.
void ShowTransfer(Opened& opened, const TableEditor& editor, Transfer transfer, const std::string& lang,
                  std::ostream& out) {
  ProgressPrinter printer(out, IsTerminal(out));
  const auto problem =
      RunTransfer(opened.Host(), editor, transfer, std::make_shared<RunWatch>(opened.Host(), editor, lang, printer));
  printer.Finish();
  if (problem) throw std::runtime_error(*problem);
}

std::string Units(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& lang) {
  const auto level = UnitText(host, editor.level_unit, lang);
  const auto volume = UnitText(host, editor.volume_unit, lang);
  return "level in " + (level.empty() ? "the distance unit" : level) + ", volume in " +
         (volume.empty() ? "the customer unit" : volume);
}

void PrintTable(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& lang, std::ostream& out) {
  Columns columns;
  columns.Row({"point", "level", "volume"});
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    columns.Row(
        {std::to_string(n), ViewOf(host, editor.levels[n], lang).value, ViewOf(host, editor.volumes[n], lang).value});
  columns.Print(out);
}

}  // namespace

void RunMethodCommand(const DeviceOptions& device, const std::string& method, const std::optional<std::string>& fail_at,
                      const std::string& lang, std::ostream& out) {
  const auto failure = fail_at ? std::optional(ParseFailAt(*fail_at)) : std::nullopt;
  Opened opened(device);
  auto& host = opened.Host();
  if (!host.Find(method, host::kMethodKind)) throw Refusal("no method " + method);
  if (failure && !opened.connection.Simulated())
    throw Refusal("--fail-at makes the simulated transmitter fail; the device is " + device.device);
  const auto editor = FindTableEditor(host);
  opened.connection.Run([&] {
    opened.connection.ReadDataSet(kRootMenu);
    const auto before = CurrentValues(host);
    if (failure) opened.connection.Simulated()->FailAt(failure->exchange, failure->fault);
    if (const auto transfer = TransferOf(editor, method)) {
      ShowTransfer(opened, editor, *transfer, lang, out);
    } else {
      ProgressPrinter printer(out, IsTerminal(out));
      const bool completed = RunWatched(host, method, std::make_shared<RunWatch>(host, editor, lang, printer));
      printer.Finish();
      if (!completed) throw std::runtime_error(method + " was aborted");
    }
    PrintChanges(host, before, lang, out);
  });
}

void RunTableRead(const DeviceOptions& device, const std::optional<std::filesystem::path>& csv,
                  const std::optional<std::filesystem::path>& plot, const std::string& lang, std::ostream& out) {
  Opened opened(device);
  auto& host = opened.Host();
  const auto editor = FindTableEditor(host);
  opened.connection.Run([&] {
    opened.connection.ReadDataSet(kRootMenu);
    ShowTransfer(opened, editor, Transfer::kRead, lang, out);
    const auto table = TableOf(host, editor);
    if (csv) ReplaceFile(*csv, TableCsv(table));
    if (plot)
      ReplaceFile(*plot, TablePlotSvg(table, UnitText(host, editor.level_unit, lang),
                                      UnitText(host, editor.volume_unit, lang)));
    if (!csv && !plot) PrintTable(host, editor, lang, out);
    out << "read " << table.size() << " points (" << Units(host, editor, lang) << ")\n";
  });
}

void RunTableWrite(const DeviceOptions& device, const std::filesystem::path& csv, const std::string& lang,
                   std::ostream& out) {
  const auto text = ReadCsvFile(csv);
  Opened opened(device);
  auto& host = opened.Host();
  const auto editor = FindTableEditor(host);
  const auto where = [&](const Refusal& refusal) { return Refusal(csv.string() + ", " + refusal.what()); };
  std::vector<TablePoint> table;
  try {
    table = ReadTableCsv(text, editor.levels.size());
  } catch (const CsvError& error) {
    throw where(error);
  }
  opened.connection.Run([&] {
    opened.connection.ReadDataSet(kRootMenu);
    opened.connection.Access().Read(editor.level_unit);
    try {
      CheckTable(host, editor, table);
    } catch (const CsvError& error) {
      throw where(error);
    }
    EnterTable(opened.connection.Access(), editor, table);
    ShowTransfer(opened, editor, Transfer::kWrite, lang, out);
    out << "wrote " << table.size() << " points (" << Units(host, editor, lang) << ")\n";
  });
}

}  // namespace ddc::tool
