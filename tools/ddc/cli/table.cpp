// ddc table read and ddc table write.

#include "table.h"

#include <sstream>

#include "host/files/bounded_file.h"
#include "presentation.h"
#include "shown_run.h"
#include "tools/ddc/view/columns.h"
#include "tools/ddc/view/table_csv.h"
#include "tools/ddc/view/table_plot.h"
#include "tools/ddc/view/view_json.h"

namespace ddc::tool {

namespace {

// Far more than a table's points, its header and comments take.
constexpr std::size_t kMaxCsvBytes = std::size_t{1} << 20;

// Reads the whole file before the device is opened. A missing, unreadable or oversized file (over
// the 1 MiB bound) therefore ends the command as a Refusal, with nothing sent.
std::string ReadCsvFile(const std::filesystem::path& file) {
  try {
    return files::ReadBoundedFile(file, kMaxCsvBytes);
  } catch (const files::FileTooLarge&) {
    throw Refusal(file.string() + " is larger than 1 MiB, more than any table");
  } catch (const files::FileError&) {
    throw Refusal("cannot read " + file.string());
  }
}

// An empty unit text falls back to a general phrase. For example, level "m" with no volume text
// gives "level in m, volume in the customer unit".
std::string Units(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& lang) {
  const auto level = UnitText(host, editor.level_unit, lang);
  const auto volume = UnitText(host, editor.volume_unit, lang);
  return "level in " + (level.empty() ? "the distance unit" : level) + ", volume in " +
         (volume.empty() ? "the customer unit" : volume);
}

// Rows stop at the shorter of the editor's level and volume lists, so lists of unequal length
// never index past either end. Row n shows point n, each value formatted through ViewOf.
void PrintTable(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& lang, std::ostream& out) {
  Columns columns;
  columns.Row({"point", "level", "volume"});
  for (std::size_t n = 0; n < editor.levels.size() && n < editor.volumes.size(); ++n)
    columns.Row(
        {std::to_string(n), ViewOf(host, editor.levels[n], lang).value, ViewOf(host, editor.volumes[n], lang).value});
  columns.Print(out);
}

}  // namespace

void RunTableRead(const DeviceOptions& device, const std::optional<std::filesystem::path>& csv,
                  const std::optional<std::filesystem::path>& plot, const std::string& lang, bool json,
                  std::ostream& out) {
  OpenedForRun run(device);
  auto& host = run.Host();
  const auto editor = FindTableEditor(host);
  // All device work runs inside Run, which saves the simulated transmitter's state afterwards,
  // also when the work throws something other than a Refusal.
  run.connection.Run([&] {
    const auto before = CurrentValues(host);
    // The buffer is never printed: with --json the method's progress is dropped, so out carries
    // the JSON document alone.
    std::ostringstream shown;  // with --json, only the document goes out
    auto& shown_on = json ? shown : out;
    // The values captured before the read method ran let Settle report what the run changed.
    Settle(run.connection, editor, ShowRun(host, editor, editor.read_method, lang, shown_on), before, lang, shown_on);
    run.connection.ReadFor([&] { TableJson(host, editor, lang); });
    const auto table = TableOf(host, editor);
    const auto level_unit = UnitText(host, editor.level_unit, lang);
    const auto volume_unit = UnitText(host, editor.volume_unit, lang);
    // Both files go through ReplaceFile, so an existing CSV or plot holds either its old text or
    // the new one, never a part.
    if (csv) ReplaceFile(*csv, TableCsv(table, level_unit, volume_unit));
    if (plot) ReplaceFile(*plot, TablePlotSvg(table, level_unit, volume_unit));
    // The files asked for are already written when the JSON document goes out.
    if (json) return PrintJson(TableJson(host, editor, lang), out);
    // The table is printed only when no file was asked for; the summary line follows either way.
    if (!csv && !plot) PrintTable(host, editor, lang, out);
    out << "read " << table.size() << " points (" << Units(host, editor, lang) << ")\n";
  });
}

void RunTableWrite(const DeviceOptions& device, const std::filesystem::path& csv, bool force, const std::string& lang,
                   std::ostream& out) {
  // The CSV is read and parsed before the device is opened, so a bad file refuses without any
  // contact.
  const auto text = ReadCsvFile(csv);
  OpenedForRun run(device);
  auto& host = run.Host();
  auto& connection = run.connection;
  const auto editor = FindTableEditor(host);
  const auto at_line = [&](std::size_t line, const std::string& reason) {
    return Refusal(csv.string() + ", line " + std::to_string(line) + ": " + reason);
  };
  std::vector<TablePoint> table;
  try {
    table = ReadTableCsv(text, editor.levels.size());
  } catch (const CsvError& error) {
    throw at_line(error.Line(), error.Reason());
  }
  connection.Run([&] {
    // After this read, each point is checked against the device before anything is sent. A refused
    // point is traced back to its CSV line.
    ReadForTableWrite(connection, editor);
    try {
      CheckTable(host, editor, table);
    } catch (const PointRefused& error) {
      throw at_line(CsvLineOf(error.Point()), error.Reason());
    }
    // A table that is not a rising curve is refused, with nothing sent, unless --force is given.
    // With --force the warning is printed and the table is still written.
    if (const auto faults = CurveFaults(table); !faults.empty()) {
      const auto warning = "the table is no rising curve (" + CurveFaultsText(faults, lang) + ")";
      if (!force)
        throw Refusal(csv.string() + ": " + warning + "; nothing was sent: mend it, or write it with --force");
      out << "warning: " << warning << '\n';
    }
    EnterTable(connection.Access(), editor, table);
    // The values are taken after the table is entered, so the changes Settle reports are those of
    // the write method's run.
    const auto before = CurrentValues(host);
    const auto outcome = ShowRun(host, editor, editor.write_method, lang, out);
    Settle(connection, editor, outcome, before, lang, out);
    out << TableWriteSummary(host, editor, outcome, lang) << " (" << Units(host, editor, lang) << ")\n";
  });
}

}  // namespace ddc::tool
