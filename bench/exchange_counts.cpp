// Exchanges per action of the tool against the simulated transmitter in memory: as the tool makes
// them (what the action shows or writes and what that depends on, read once), and as it made them
// before, each action after the full data set of the root menu. Each beside the physical minimum:
// one exchange per command the action needs, identifying the device included. Line time is what
// the exchanges take on a 1200 baud FSK loop.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench.h"
#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/transport/fsk_line.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/table_editor.h"

namespace ddc::bench {

namespace {

using tool::Connection;

constexpr const char* kLanguage = "en";
constexpr double kTablePoint = 0.5;

struct Action {
  const char* name;
  int minimum;  // 0: what the action makes as the tool makes it, each request needed and sent once
  std::function<void(Connection&)> lean;
  std::function<void(Connection&)> full_data_set;
};

// The exchanges an action makes on a connection of its own, to a transmitter unlocked to write,
// and their time on the line.
transport::LineStats Exchanges(const std::function<void(Connection&)>& action) {
  tool::DeviceOptions options;
  options.stats = std::make_shared<transport::LineStats>();
  Connection connection(CreateDataModel(), options);
  connection.Simulated()->SetValue(names::parOperationCode, access::kUnlockCode1);
  connection.Run([&] { action(connection); });
  return *options.stats;
}

void ShowTag(Connection& connection) {
  connection.ReadFor([&] { tool::ViewOf(connection.Host(), names::tag, kLanguage); }, {names::tag});
}

void WriteTag(Connection& connection) {
  connection.ReadFor([&] { tool::ViewOf(connection.Host(), names::tag, kLanguage); });
  connection.Access().Write(names::tag, std::string("BENCH"));
}

void Describe(Connection& connection) {
  connection.ReadFor([&] { tool::MenuTree(connection.Host(), names::root_menu, kLanguage); });
}

void ReadTable(Connection& connection) {
  const auto editor = tool::FindTableEditor(connection.Host());
  connection.Host().RunMethod(editor.read_method);
  connection.ReadFor([&] { tool::UnitText(connection.Host(), editor.level_unit, kLanguage); });
}

void EnterTable(Connection& connection, const tool::TableEditor& editor) {
  for (const auto* points : {&editor.levels, &editor.volumes})
    for (const auto& point : *points) connection.Access().Edit(point, kTablePoint);
}

void WriteTable(Connection& connection) {
  const auto editor = tool::FindTableEditor(connection.Host());
  tool::ReadForTableWrite(connection, editor);
  EnterTable(connection, editor);
  connection.Host().RunMethod(editor.write_method);
}

// As the tool did before: the root menu's data set first.
std::function<void(Connection&)> AfterDataSet(const std::function<void(Connection&)>& action) {
  return [action](Connection& connection) {
    connection.ReadDataSet(names::root_menu);
    action(connection);
  };
}

}  // namespace

void PrintExchangeCounts() {
  const std::vector<Action> actions = {
      {"read tag", 2, ShowTag, AfterDataSet(ShowTag)},  // identify, command 13
      {"write tag", 3, WriteTag, AfterDataSet(WriteTag)},  // identify, 13 for what 18 carries, 18
      {"describe", 0, Describe, AfterDataSet(Describe)},
      {"table read", 35, ReadTable, AfterDataSet(ReadTable)},  // identify, the method's 34
      {"table write", 0, WriteTable, AfterDataSet(WriteTable)},
  };
  std::printf("\nExchanges per action, simulated transmitter in memory (ratio: to the physical minimum), "
              "and their time on a %d baud FSK line\n", hart::kFskBaud);
  std::printf("  %-12s %8s %17s %8s %21s %8s\n", "action", "minimum", "now", "line", "full data set", "line");
  for (const auto& action : actions) {
    const auto now = Exchanges(action.lean);
    const auto before = Exchanges(action.full_data_set);
    const int minimum = action.minimum != 0 ? action.minimum : now.exchanges;
    std::printf("  %-12s %8d %9d %6.2fx %7.1fs %13d %6.2fx %7.1fs\n", action.name, minimum, now.exchanges,
                1.0 * now.exchanges / minimum, now.line.count(), before.exchanges, 1.0 * before.exchanges / minimum,
                before.line.count());
  }
}

}  // namespace ddc::bench
