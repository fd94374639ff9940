// ddc run, ddc table read and ddc table write: method runs shown as they go.

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>

#include "device_commands.h"
#include "exit_codes.h"
#include "presentation.h"
#include "progress.h"
#include "stop_signals.h"
#include "table_csv.h"
#include "table_editor.h"
#include "table_plot.h"

namespace ddc::tool {

namespace {

// No run makes more exchanges than this: the table write makes 38.
constexpr int kMaxFailAt = 10000;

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
  // Without a colon, colon is the text's length and the whole text is N.
  const auto colon = std::min(text.find(':'), text.size());
  const auto exchange = Whole<int>(text.substr(0, colon));
  if (!exchange || *exchange < 1 || *exchange > kMaxFailAt)
    throw Refusal("--fail-at " + std::string(text) + ": N is a whole number from 1 to " + std::to_string(kMaxFailAt));
  // With no KIND the fault is a timeout.
  if (colon == text.size()) return {*exchange, sim::Fault::NoAnswer()};
  const auto kind = text.substr(colon + 1);
  for (const auto& named : kNamedFaults)
    if (named.name == kind) return {*exchange, named.fault};
  // Any other KIND must be a whole number that fits a byte: "256" or "-1" fails here and is
  // refused.
  if (const auto code = Whole<std::uint8_t>(kind)) return {*exchange, sim::Fault::Response(*code)};
  throw Refusal("--fail-at " + std::string(text) + ": KIND is timeout, comm or a response code 0 to 255");
}

// Only std::cout on a terminal counts, so progress sent to a file or a pipe is printed as plain
// lines.
bool IsTerminal(std::ostream& out) { return &out == &std::cout && ::isatty(STDOUT_FILENO) == 1; }

std::string ReadCsvFile(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as they are, and the whole file becomes one string.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Refusal("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), {}};
}

// SIGINT and SIGTERM as the user's Abort of the run under way: the first asks the host to abort
// it, a second is refused with a word, a third ends ddc at once.
class AbortOnSignals {
 public:
  AbortOnSignals(const StopSignals& signals, refhost::ReferenceHost& host)
      : on_(signals, [&host](int signal, int count) {
          if (count == 1) {
            host.RequestAbort();
            std::cerr << "ddc: aborting: the exchange under way completes, then the abort run" << std::endl;
          } else if (count == kInterruptsToEnd - 1) {
            std::cerr << "ddc: already aborting; once more ends ddc at once, the device left as it is" << std::endl;
          } else {
            EndBySignal(signal);
          }
        }) {}

 private:
  static constexpr int kInterruptsToEnd = 3;
  OnStopSignals on_;
};

// The device opened for a run that its user may abort.
struct OpenedForRun {
  // Members are built in the order they are declared: signals, then opened, then abort, which
  // needs opened's host. They are destroyed in the reverse order, so the abort handler goes before
  // the device is closed.
  explicit OpenedForRun(const DeviceOptions& device) : opened(device), abort(signals, opened.Host()) {}
  refhost::ReferenceHost& Host() { return opened.Host(); }

  StopSignals signals;  // before any thread starts
  Opened opened;
  AbortOnSignals abort;
};

// Runs the method, shown as it goes, once the host holds what it sends.
RunOutcome ShowRun(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method,
                   const std::string& lang, std::ostream& out) {
  // Runs before the printer is made and before any exchange of the run.
  RequireWhatItSends(host, editor, method);
  ProgressPrinter printer(out, IsTerminal(out));
  auto outcome = RunOnDevice(host, editor, method, std::make_shared<RunWatch>(host, editor, lang, printer));
  // Called once RunOnDevice has returned.
  printer.Finish();
  return outcome;
}

// After a run that did not do what it is for, the device's values replace the run's and are
// shown; throws RunAborted or DeviceRefused, with what the device was left with, when it failed.
void Settle(Opened& opened, const TableEditor& editor, const RunOutcome& outcome, const Values& before,
            const std::string& lang, std::ostream& out) {
  auto& host = opened.Host();
  if (outcome.problem) {
    // Read back only when the run had a problem; otherwise the values the run left are kept.
    const auto read_back = ReadBackFromDevice(opened.connection.Access(), outcome);
    if (!read_back.read.empty() || read_back.stopped)
      out << "read back from the device after the failed run, so the values below are the device's: "
          << read_back.read.size() << " variables\n";
    if (read_back.stopped) out << "reading back stopped, the rest is as the run left it: " << *read_back.stopped << '\n';
    // The changes are printed against before, the values taken ahead of the run.
    if (!read_back.read.empty()) PrintChanges(host, before, lang, out);
  }
  const auto failure = FailureOf(host, editor, outcome, lang);
  // An aborted run is reported as RunAborted, any other failure as DeviceRefused.
  if (failure && outcome.aborted) throw RunAborted(*failure);
  if (failure) throw DeviceRefused(*failure);
}

std::string Units(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& lang) {
  const auto level = UnitText(host, editor.level_unit, lang);
  const auto volume = UnitText(host, editor.volume_unit, lang);
  // An empty unit text is replaced by a generic name for that unit.
  return "level in " + (level.empty() ? "the distance unit" : level) + ", volume in " +
         (volume.empty() ? "the customer unit" : volume);
}

void PrintTable(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& lang, std::ostream& out) {
  Columns columns;
  columns.Row({"point", "level", "volume"});
  // Stops at the shorter of the two lists, so a level without a volume, or a volume without a
  // level, is not printed.
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    columns.Row(
        {std::to_string(n), ViewOf(host, editor.levels[n], lang).value, ViewOf(host, editor.volumes[n], lang).value});
  columns.Print(out);
}

}  // namespace

void RunMethodCommand(const DeviceOptions& device, const std::string& method, const std::optional<std::string>& fail_at,
                      const std::string& lang, std::ostream& out) {
  // The option is parsed before the device is opened, so a bad value is refused without touching
  // the device.
  const auto failure = fail_at ? std::optional(ParseFailAt(*fail_at)) : std::nullopt;
  OpenedForRun run(device);
  auto& opened = run.opened;
  auto& host = opened.Host();
  if (!host.Find(method, host::kMethodKind)) throw Refusal("no method " + method);
  auto* simulated = opened.connection.Simulated();
  if (failure && !simulated)
    throw Refusal("--fail-at makes the simulated transmitter fail; the device is " + device.device);
  const auto editor = FindTableEditor(host);
  int exchanges = 0;
  opened.connection.Run([&] {
    opened.connection.ReadDataSet(kRootMenu);
    const auto before = CurrentValues(host);
    // The count starts after ReadDataSet, so the exchanges of that read are left out.
    const int start = simulated ? simulated->Exchanges() : 0;
    if (failure) simulated->FailAt(failure->exchange, failure->fault);
    const auto outcome = ShowRun(host, editor, method, lang, out);
    exchanges = simulated ? simulated->Exchanges() - start : 0;
    Settle(opened, editor, outcome, before, lang, out);
    // Reached only when Settle does not throw, so the changes of a run that did its work are
    // printed here.
    PrintChanges(host, before, lang, out);
  });
  // Checked once Run returns. A run with fewer exchanges than N never met the fault, so it is
  // refused: --fail-at 40 on a table write of 38 exchanges gives "made only 38 exchanges".
  if (failure && exchanges < failure->exchange)
    throw Refusal("--fail-at " + *fail_at + ": the run made only " + std::to_string(exchanges) + " exchange" +
                  (exchanges == 1 ? "" : "s"));
}

void RunTableRead(const DeviceOptions& device, const std::optional<std::filesystem::path>& csv,
                  const std::optional<std::filesystem::path>& plot, const std::string& lang, std::ostream& out) {
  OpenedForRun run(device);
  auto& host = run.Host();
  const auto editor = FindTableEditor(host);
  run.opened.connection.Run([&] {
    run.opened.connection.ReadDataSet(kRootMenu);
    const auto before = CurrentValues(host);
    // Settle throws for a failed read, so no file is written and no table is printed after one.
    Settle(run.opened, editor, ShowRun(host, editor, editor.read_method, lang, out), before, lang, out);
    const auto table = TableOf(host, editor);
    if (csv) ReplaceFile(*csv, TableCsv(table));
    if (plot)
      ReplaceFile(*plot, TablePlotSvg(table, UnitText(host, editor.level_unit, lang),
                                      UnitText(host, editor.volume_unit, lang)));
    // The table goes to the screen only when no file was asked for.
    if (!csv && !plot) PrintTable(host, editor, lang, out);
    out << "read " << table.size() << " points (" << Units(host, editor, lang) << ")\n";
  });
}

void RunTableWrite(const DeviceOptions& device, const std::filesystem::path& csv, const std::string& lang,
                   std::ostream& out) {
  // Read before the device is opened, so a missing file is refused first.
  const auto text = ReadCsvFile(csv);
  OpenedForRun run(device);
  auto& host = run.Host();
  auto& connection = run.opened.connection;
  const auto editor = FindTableEditor(host);
  // Prefixes the CSV file's name to a refusal; each CsvError is passed to it as a Refusal.
  const auto where = [&](const Refusal& refusal) { return Refusal(csv.string() + ", " + refusal.what()); };
  std::vector<TablePoint> table;
  try {
    // The row count is checked against the number of level variables the editor has.
    table = ReadTableCsv(text, editor.levels.size());
  } catch (const CsvError& error) {
    throw where(error);
  }
  connection.Run([&] {
    connection.ReadDataSet(kRootMenu);
    // The level unit is read just before CheckTable, so the check sees the unit the device holds
    // now.
    connection.Access().Read(editor.level_unit);
    try {
      CheckTable(host, editor, table);
    } catch (const CsvError& error) {
      throw where(error);
    }
    EnterTable(connection.Access(), editor, table);
    // Taken after EnterTable, so the changes shown are measured against the entered table, not
    // against the device's old one.
    const auto before = CurrentValues(host);
    Settle(run.opened, editor, ShowRun(host, editor, editor.write_method, lang, out), before, lang, out);
    out << "wrote " << table.size() << " points (" << Units(host, editor, lang) << ")\n";
  });
}

}  // namespace ddc::tool
