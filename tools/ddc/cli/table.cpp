// ddc table read and ddc table write.

#include "table.h"

#include <fstream>
#include <iterator>

#include "shown_run.h"
#include "tools/ddc/view/columns.h"
#include "tools/ddc/view/table_csv.h"
#include "tools/ddc/view/table_plot.h"

namespace ddc::tool {

namespace {

std::string ReadCsvFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Refusal("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), {}};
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

void RunTableRead(const DeviceOptions& device, const std::optional<std::filesystem::path>& csv,
                  const std::optional<std::filesystem::path>& plot, const std::string& lang, std::ostream& out) {
  OpenedForRun run(device);
  auto& host = run.Host();
  const auto editor = FindTableEditor(host);
  run.connection.Run([&] {
    const auto before = CurrentValues(host);
    Settle(run.connection, editor, ShowRun(host, editor, editor.read_method, lang, out), before, lang, out);
    run.connection.ReadFor([&] { Units(host, editor, lang); });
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
    ReadForTableWrite(connection, editor);
    try {
      CheckTable(host, editor, table);
    } catch (const PointRefused& error) {
      throw at_line(CsvLineOf(error.Point()), error.Reason());
    }
    EnterTable(connection.Access(), editor, table);
    const auto before = CurrentValues(host);
    Settle(connection, editor, ShowRun(host, editor, editor.write_method, lang, out), before, lang, out);
    out << "wrote " << table.size() << " points (" << Units(host, editor, lang) << ")\n";
  });
}

}  // namespace ddc::tool
