// ddc config save, ddc config diff and ddc config load.

#include "config.h"

#include <chrono>

#include "ddc/component.h"
#include "host/files/bounded_file.h"
#include "shown_run.h"
#include "tools/ddc/view/columns.h"
#include "tools/ddc/view/config_diff.h"
#include "tools/ddc/view/config_load.h"
#include "tools/ddc/view/exit_codes.h"

namespace ddc::tool {

namespace {

constexpr const char* kArrow = "->";

// FileTooLarge is caught first so it surfaces as ConfigurationTooLarge; any other file error
// becomes a Refusal naming the file.
std::string ReadConfigFile(const std::filesystem::path& file) {
  try {
    return files::ReadBoundedFile(file, kMaxConfigBytes);
  } catch (const files::FileTooLarge&) {
    throw ConfigurationTooLarge();
  } catch (const files::FileError&) {
    throw Refusal("cannot read " + file.string());
  }
}

// The file's configuration, refused unless the description describes its device.
Configuration Opened(refhost::ReferenceHost& host, const TableEditor& editor, const std::filesystem::path& file) {
  // The configuration is parsed against the host's description and then checked with false;
  // RunConfigLoad checks it again with true once the device's data set is read. Any refusal is
  // prefixed with the file path.
  try {
    auto config = ParseConfiguration(host, editor, ReadConfigFile(file));
    CheckDescribed(host, config, false);
    return config;
  } catch (const Refusal& refusal) {
    throw Refusal(file.string() + ": " + refusal.what());
  }
}

// A missing side prints "(none)". A unit is appended after a space only when it is not empty, so
// text "4.0" with unit "mA" gives "4.0 mA".
std::string Shown(const std::optional<ShownValue>& side) {
  if (!side) return "(none)";
  return side->unit.empty() ? side->text : side->text + " " + side->unit;
}

// Dereferences point without a check; PrintDiff calls it only when the first point has both sides.
std::string PointText(const std::optional<TablePoint>& point) {
  return PointValueText(point->level) + " / " + PointValueText(point->volume);
}

void PrintValues(const std::vector<ValueDifference>& differences, Columns& columns) {
  for (const auto& d : differences) columns.Row({d.label, Shown(d.a), kArrow, Shown(d.b), d.name}, kIndent);
}

void PrintDiff(const ConfigDiff& diff, const std::string& a, const std::string& b, bool with_identity,
               std::ostream& out) {
  Columns columns;
  columns.Line("A: " + a + ", B: " + b);
  if (!diff.values.empty()) columns.Line("values that differ (A -> B):");
  PrintValues(diff.values, columns);
  // The table exists in just one configuration when the first point lacks a side. A single line
  // then replaces every point row, and the loop below prints nothing.
  const bool one_table = !diff.points.empty() && (!diff.points.front().a || !diff.points.front().b);
  if (one_table)
    columns.Line(diff.points.front().a ? "the table: only A holds one in use" : "the table: only B holds one in use");
  else if (!diff.points.empty())
    columns.Line("table points that differ (level / volume, A -> B):");
  for (const auto& p : diff.points)
    if (!one_table) columns.Row({"point " + std::to_string(p.point), PointText(p.a), kArrow, PointText(p.b)}, kIndent);
  // Identity differences are always listed, but diff.Equal counts them only when with_identity is
  // set, and the heading says so.
  if (!diff.identity.empty())
    columns.Line(with_identity ? "identity values that differ:"
                               : "identity values that differ (not counted without --with-identity):");
  PrintValues(diff.identity, columns);
  columns.Line(diff.Equal(with_identity) ? "equal" : "different");
  columns.Print(out);
}

void PrintPlan(const LoadPlan& plan, const TableEditor& editor, std::ostream& out) {
  Columns columns;
  // There are three headings: something to write; nothing and nothing locked; or nothing because
  // every remaining value is locked.
  const bool nothing = plan.writes.empty() && !plan.table;
  columns.Line(!nothing              ? "plan, in write order:"
               : plan.locked.empty() ? "plan: nothing to write"
                                     : "plan: nothing the device takes at its access level");
  // Steps are numbered from 1 in write order. The table, when planned, always comes last, after
  // every value write.
  std::size_t step = 0;
  for (const auto& write : plan.writes)
    columns.Row({std::to_string(++step), write.name, Shown(write.from), kArrow, Shown(write.to)}, kIndent);
  if (plan.table) columns.Row({std::to_string(++step), "the table", "", "", "by " + editor.write_method}, kIndent);
  for (const auto& skipped : plan.skipped) columns.Line("not loaded: " + skipped.name + ": " + skipped.why);
  for (const auto& name : plan.locked) columns.Line("locked: " + name + " is taken only at an unlock code");
  columns.Print(out);
}

}  // namespace

void RunConfigSave(const DeviceOptions& device, const std::filesystem::path& file, std::ostream& out) {
  OpenedForRun run(device);
  ConfigSaveOn(run.connection, file, out);
}

void ConfigSaveOn(Connection& connection, const std::filesystem::path& file, std::ostream& out) {
  auto& host = connection.Host();
  const auto editor = FindTableEditor(host);
  // The root menu data set is read first, so ReadConfiguration sees the device's current values.
  // The file is then replaced whole, and values that could not be saved are listed with their
  // reasons.
  connection.Run([&] {
    connection.ReadDataSet(names::root_menu);
    const auto config = ReadConfiguration(host, connection.Access(), editor, std::chrono::system_clock::now());
    ReplaceFile(file, ConfigurationText(host, config));
    out << "saved " << config.values.size() << " values" << (config.table ? " and the table" : "") << " of "
        << config.header.tag << " to " << file.string() << '\n';
    for (const auto& [name, why] : config.not_saved) out << "not saved: " << name << ": " << why << '\n';
  });
}

int RunConfigDiff(const DeviceOptions& device, const std::filesystem::path& a,
                  const std::optional<std::filesystem::path>& b, const ConfigOptions& options, std::ostream& out) {
  ConfigDiff diff;
  // a is always read from a file; only the other side varies. The lambda stores its result in diff
  // for the output below.
  const auto compare = [&](refhost::ReferenceHost& host, const TableEditor& editor, const Configuration& other) {
    diff = Compare(host, Opened(host, editor, a), other, options.lang);
  };
  // With b, two files are compared against a fresh data model, and no device is opened at all.
  if (b) {
    const auto model = CreateDataModel();
    refhost::ReferenceHost host(*model);
    const auto editor = FindTableEditor(host);
    compare(host, editor, Opened(host, editor, *b));
  } else {
    OpenedForRun run(device);
    auto& host = run.Host();
    const auto editor = FindTableEditor(host);
    // a is parsed and checked before Run, so a bad file is refused before the device is asked
    // anything.
    Opened(host, editor, a);  // refused before the device is asked
    run.connection.Run([&] {
      run.connection.ReadDataSet(names::root_menu);
      compare(host, editor, ReadConfiguration(host, run.connection.Access(), editor, std::chrono::system_clock::now()));
    });
  }
  if (options.json)
    out << Serialize(DiffJson(diff, options.with_identity), 2) << '\n';
  else
    PrintDiff(diff, a.string(), b ? b->string() : "the device", options.with_identity, out);
  // Equal uses the same with_identity flag as the output, so the exit code matches the printed
  // verdict.
  return diff.Equal(options.with_identity) ? exit_code::kDone : exit_code::kDifferent;
}

void RunConfigLoad(const DeviceOptions& device, const std::filesystem::path& file, const ConfigOptions& options,
                   std::ostream& out) {
  OpenedForRun run(device);
  auto& host = run.Host();
  auto& connection = run.connection;
  const auto editor = FindTableEditor(host);
  // Parsed before Run, so a refused file sends nothing to the device.
  const auto config = Opened(host, editor, file);
  connection.Run([&] {
    connection.ReadDataSet(names::root_menu);
    // Checked a second time with true, now that the root menu data set has been read from the
    // device.
    CheckDescribed(host, config, true);
    const auto now = std::chrono::system_clock::now();
    // The same now is passed to both ReadConfiguration and Load. The plan is built from the file
    // against what the device holds at this moment.
    const auto held = ReadConfiguration(host, connection.Access(), editor, now);
    const auto plan = PlanLoad(host, editor, config, held, options.with_identity, options.lang);
    PrintPlan(plan, editor, out);
    // A dry run stops after printing the plan, before any write.
    if (options.dry_run) return;
    const auto result = Load(
        host, connection.Access(), editor, config, plan, now,
        [&](const std::string& name) { out << "wrote " << name << '\n'; },
        [&](const RunOutcome& table_run, const std::optional<std::string>& failure) {
          // The table's write method run is recorded on the connection together with its failure,
          // if any.
          connection.NoteRun(table_run.method, table_run.record, failure);
        });
    if (result.table_written) out << "wrote the table\n";
    // remaining lists what still differs after the read back. Identity values kept on the device
    // are shown as well.
    out << "read back: " << (result.remaining.empty() ? "equal to the file" : "differences left:") << '\n';
    for (const auto& left : result.remaining) out << "  " << left.name << ": " << left.why << '\n';
    for (const auto& identity : result.after.identity)
      out << "  identity " << identity.name << " kept: " << Shown(identity.b) << '\n';
  });
}

}  // namespace ddc::tool
