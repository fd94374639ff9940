// What the tool asks the device for, counted on the wire: the simulated transmitter served over
// HART-IP on the loopback address, each request it answers counted. An action sends the commands
// that carry what it shows or writes and what their validity, access and units depend on, once
// each; a value read once in a connection is read again only when something may have changed it.

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "ddc/access_codes.h"
#include "ddc/component.h"
#include "ddc/device_layout.h"
#include "ddc/hart_codes.h"
#include "ddc/item_names.h"
#include "host/hart/frame.h"
#include "host/reference_host.h"
#include "host/sim/transmitter.h"
#include "host/transport/hartip_server.h"
#include "counted_device.h"
#include "tool_process.h"
#include "tools/ddc/serve/configurator.h"
#include "tools/ddc/view/connection.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/table_editor.h"

namespace exchange_counts_test {

namespace {

namespace names = ddc::names;
using ddc::hart::Bytes;
using ddc::hart::ByteView;
using ddc::test::RunDdc;
using ddc::tool::Connection;
using ddc::tool::DeviceOptions;

using ddc::test::CountedDevice;

std::string Commands(const std::vector<int>& commands) {
  std::ostringstream text;
  for (const auto command : commands) text << command << ' ';
  return text.str();
}

// Each action of the tool, as its user runs it, makes at most so many exchanges.
TEST(ExchangesPerAction, TheToolAsksOnlyForWhatItShowsOrWrites) {
  const auto table = ddc::test::TempPath("table.csv");
  const struct {
    std::vector<std::string> args;
    std::size_t most;
  } cases[] = {
      {{"read", names::tag}, 2},               // identify, then command 13
      // identify, the value with its unit (command 1 brings both), and the value's decimals; the
      // unit is named by its entry, which nothing the unit variable looks up decides (see below)
      {{"read", names::parMeasuredValue}, 3},
      {{"write", std::string(names::tag) + "=COUNTED"}, 4},
      {{"show", names::tag}, 2},  // identify, then command 13
      {{"help", names::parCustomerUnit}, 4},  // identify, the unit, the mode and code its access needs
      {{"describe"}, 85},
      // identify, then command 1 for the unit and for each reading, the value with its unit
      {{"watch", names::parMeasuredValue, "--count", "3", "--interval", "0.01"}, 5},
      {{"table", "read", "--csv", table.string()}, 36},  // 34 are the read method's own
      // a run reads what its body asks for as it asks: identify, then what the method sends
      {{"run", names::__DDC__ResetCCFMethod}, 2},
      {{"run", names::ReadTableFromDevice_StdLin}, 35},
      // identify, then the unit the method copies
      {{"run", names::m_CustomerUnit_CopyLocalToDevice}, 2},
  };
  CountedDevice device;
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--device", device.Uri()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunDdc(args);
    const auto commands = device.counting.Take();
    EXPECT_EQ(run.exit_code, 0) << c.args[0] << ": " << run.err;
    EXPECT_LE(commands.size(), c.most) << testing::PrintToString(c.args) << ": " << Commands(commands);
  }
  std::filesystem::remove(table);
}

// Of the commands that carry a value, the one that also brings more of what is wanted.
TEST(ExchangesPerAction, OneReplyBringsTheValueWithTheUnitWantedAlongside) {
  CountedDevice device;
  Connection connection(ddc::CreateDataModel(), device.Options());
  auto& access = connection.Access();
  connection.Run([] {});
  device.counting.Take();
  connection.Run([&] { access.Read(names::parMeasuredValue, {names::parCustomerUnit}); });
  EXPECT_EQ(device.counting.Take(), std::vector<int>{int{ddc::hart::kReadPrimaryVariable}});
  EXPECT_TRUE(access.Current(names::parCustomerUnit));
  connection.Run([&] { access.Read(names::parMeasuredValue); });
  EXPECT_EQ(device.counting.Take(), std::vector<int>{int{ddc::device::kReadIndexParameter}}) << "by its index when alone";
}

// Every value a variable's build may read, when they are few enough to try each: its entries, or
// every whole number of up to two bytes.
std::vector<ddc::host::DDValue> EveryValue(ddc::refhost::ReferenceHost& host, const std::string& variable) {
  const auto type = host.BuildVariable(variable)->Type();
  std::vector<ddc::host::DDValue> values;
  if (type->Kind() == ddc::host::kEnumeratedType)
    for (const auto& [value, entry] : type->EnumValues()) values.emplace_back(value);
  if (type->Kind() == ddc::host::kUnsignedType && type->Size() && *type->Size() <= 2)
    for (std::int64_t value = 0; value < (std::int64_t{1} << (8 * *type->Size())); ++value) values.emplace_back(value);
  return values;
}

// The next combination of one value of each, the last one's values fastest; false after the last.
bool NextCombination(std::vector<std::size_t>& at, const std::vector<std::vector<ddc::host::DDValue>>& values) {
  for (std::size_t n = at.size(); n-- > 0;) {
    if (++at[n] < values[n].size()) return true;
    at[n] = 0;
  }
  return false;
}

// The tool names a value's unit by the unit variable's entry without reading what that variable's
// build looks up (for its access and validity): no value it looks up may change an entry. Every
// unit variable, at every combination of the values its build reads.
TEST(ExchangesPerAction, NoValueAUnitVariableLooksUpChangesItsEntries) {
#ifdef DDC_SANITIZED
  GTEST_SKIP() << "a third of a million builds that check the description's texts, not memory: once is enough";
#endif
  const auto model = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*model);
  const auto entries = [&](const std::string& unit) {
    std::vector<std::pair<std::int32_t, std::string>> texts;
    for (const auto& [value, entry] : host.BuildVariable(unit)->Type()->EnumValues())
      texts.emplace_back(value, entry->Description().value_or(""));
    return texts;
  };
  std::size_t units = 0;
  for (const auto& id : host.RelationList()) {
    if (id->Kind() != ddc::host::kUnitRelationKind) continue;
    const auto unit = host.BuildUnitRelation(id->Name())->UnitItem()->Name();
    auto looked_up = host.LookupsOf([&] { host.BuildVariable(unit); });
    std::erase(looked_up, unit);
    ASSERT_FALSE(looked_up.empty()) << unit << " looks nothing up: nothing to show here";
    std::vector<std::vector<ddc::host::DDValue>> values;
    for (const auto& variable : looked_up) {
      values.push_back(EveryValue(host, variable));
      ASSERT_FALSE(values.back().empty()) << unit << " looks up " << variable << ", whose values are too many to try";
    }
    const auto first = entries(unit);
    ASSERT_FALSE(first.empty()) << unit;
    std::vector<std::size_t> at(looked_up.size(), 0);
    do {
      for (std::size_t n = 0; n < looked_up.size(); ++n) host.SetValue(looked_up[n], values[n][at[n]]);
      ASSERT_EQ(entries(unit), first) << unit << " at " << testing::PrintToString(at);
    } while (NextCombination(at, values));
    ++units;
  }
  EXPECT_EQ(units, 2u) << "the customer unit and the distance unit";
}

// What a unit variable's build looks up counts only when the caller reads more than its entries,
// whether the host builds it now or hands out what it kept.
TEST(ExchangesPerAction, AUnitVariableBuiltForItsEntriesAsksOnlyForItsOwnValue) {
  const auto model = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*model);
  const std::vector<std::string> unit_only = {names::parCustomerUnit};
  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(host.LookupsOf([&] { host.BuildVariableForEntries(names::parCustomerUnit); }), unit_only) << time;
    EXPECT_GT(host.LookupsOf([&] { host.BuildVariable(names::parCustomerUnit); }).size(), 1u) << time;
  }
}

// The status bar is polled: the access code and the present error each time, the tag once.
TEST(ExchangesPerAction, TheStatusBarReadsTheTagOnce) {
  CountedDevice device;
  ddc::tool::Configurator configurator(device.Options());
  configurator.Status("en");
  device.counting.Take();
  const auto status = configurator.Status("en");
  const std::vector<int> index_reads(2, ddc::device::kReadIndexParameter);
  EXPECT_EQ(device.counting.Take(), index_reads);
  EXPECT_EQ(status["connection"]["tag"], "LT-101");
}

// One exchange to identify the device, and one for each variable the submenu's tree and the
// identity above it ask for, as a host holding the device's whole data set finds them.
std::size_t MostForDescribing(const std::string& menu) {
  Connection connection(ddc::CreateDataModel(), {});
  auto& host = connection.Host();
  std::size_t most = 1;
  connection.Run([&] {
    connection.ReadDataSet(ddc::names::root_menu);
    for (const auto& variable : host.LookupsOf([&] {
           ddc::tool::MenuTree(host, menu, "en");
           ddc::tool::TagText(host);
         }))
      if (connection.Access().Readable(variable)) ++most;
  });
  return most;
}

TEST(ExchangesPerAction, DescribingASubmenuReadsWhatItsVariablesNeed) {
  const std::string menu = "SAFETY_SETTINGS";
  const auto most = MostForDescribing(menu);
  CountedDevice device;
  const auto run = RunDdc({"--device", device.Uri(), "describe", menu});
  const auto commands = device.counting.Take();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_LE(commands.size(), most) << Commands(commands);
}

// A host on the counted device, over HART-IP, whose exchanges are counted one action at a time.
class Host {
 public:
  explicit Host(CountedDevice& device) : device_(device), connection_(ddc::CreateDataModel(), device.Options()) {
    connection_.Run([] {});
    device_.counting.Take();
  }
  // What the views of the variables need, and the commands that took.
  std::vector<int> Show(const std::vector<std::string>& variables) {
    connection_.Run([&] {
      connection_.ReadFor([&] {
        for (const auto& variable : variables) ddc::tool::ViewOf(connection_.Host(), variable, "en");
      });
    });
    return device_.counting.Take();
  }
  std::vector<int> Write(const std::string& variable, ddc::host::DDValue value) {
    connection_.Run([&] { connection_.Access().Write(variable, std::move(value)); });
    return device_.counting.Take();
  }
  const ddc::host::DDValue& Value(const std::string& variable) { return connection_.Host().Value(variable); }
  Connection& Open() { return connection_; }

 private:
  CountedDevice& device_;
  Connection connection_;
};

using ddc::host::DDValue;

TEST(ValueCache, ReadsAStaticValueOnceAndADynamicOneEachTimeItIsShown) {
  CountedDevice device;
  Host host(device);
  const std::vector<std::string> shown = {names::tag, names::parMeasuredValue};
  EXPECT_FALSE(host.Show(shown).empty());
  EXPECT_EQ(host.Show(shown).size(), 1u) << "the measured value alone";
  EXPECT_EQ(host.Show({names::tag}).size(), 0u);
}

TEST(ValueCache, ASecondHostChangesTheDeviceDynamicValuesFollowAtOnceStaticOnesAfterRefresh) {
  CountedDevice device;
  Host first(device);
  Host second(device);
  const std::vector<std::string> shown = {names::tag, names::parMeasuredValue};
  first.Show(shown);
  const auto tag = first.Value(names::tag);

  second.Show({names::tag});
  second.Write(names::tag, std::string("BEHIND"));
  const auto measured = first.Value(names::parMeasuredValue);
  device.counting.Change([&] {
    device.sim.SetValue(names::parOutputDamping, 0.0);  // the new level at once
    device.sim.SetLevel(0.5);
  });

  first.Show(shown);
  EXPECT_NE(first.Value(names::parMeasuredValue), measured) << "the level moved";
  second.Show({names::parMeasuredValue});
  EXPECT_EQ(first.Value(names::parMeasuredValue), second.Value(names::parMeasuredValue));
  EXPECT_EQ(first.Value(names::tag), tag) << "kept until refreshed";
  first.Open().Refresh();
  first.Show(shown);
  EXPECT_EQ(first.Value(names::tag), DDValue(std::string("BEHIND")));
}

TEST(ValueCache, AWriteRereadsWhatItsRefreshRelationsAndItsReplyNameAndNothingElse) {
  CountedDevice device;
  Host host(device);
  host.Write(names::parOperationCode, ddc::access::kUnlockCode1);
  const std::vector<std::string> shown = {names::parMaxVolume, names::parTankShape, names::parCustomerUnit};
  host.Show(shown);
  const auto shape = host.Value(names::parTankShape);
  device.counting.Change([&] {
    device.sim.SetValue(names::parMaxVolume, 250.0);   // refreshed by a change of the customer unit
    device.sim.SetValue(names::parTankShape, std::int64_t{4});  // refreshed by nothing written here
  });

  constexpr std::int64_t kLitres = 41;
  EXPECT_FALSE(host.Write(names::parCustomerUnit, kLitres).empty());
  EXPECT_EQ(host.Value(names::parMaxVolume), DDValue(250.0));
  EXPECT_EQ(host.Value(names::parCustomerUnit), DDValue(kLitres));
  EXPECT_EQ(host.Value(names::parTankShape), shape);
  EXPECT_TRUE(host.Show(shown).empty()) << "what the write brought back is current";
}

TEST(ValueCache, AMethodRunForgetsWhatItWroteOrSaved) {
  CountedDevice device;
  Host host(device);
  auto& connection = host.Open();
  auto& reference = connection.Host();
  host.Write(names::parOperationCode, ddc::access::kUnlockCode1);
  host.Show({names::parLinearisation, names::parTankShape});
  const auto editor = ddc::tool::FindTableEditor(reference);
  connection.Run([&] { ddc::tool::ReadForTableWrite(connection, editor); });
  for (std::size_t n = 0; n < editor.levels.size(); ++n) {
    reference.SetValue(editor.levels[n], 0.5 * static_cast<double>(n));
    reference.SetValue(editor.volumes[n], 2.0 * static_cast<double>(n));
  }
  connection.Run([&] { EXPECT_TRUE(reference.RunMethod(editor.write_method)); });
  const auto& run = reference.LastRun();
  ASSERT_FALSE(run.written.empty());
  for (const auto* list : {&run.written, &run.saved})
    for (const auto& variable : *list) EXPECT_FALSE(connection.Access().Current(variable)) << variable;
  EXPECT_TRUE(connection.Access().Current(names::parTankShape)) << "the run did not touch it";
  device.counting.Take();
  EXPECT_FALSE(host.Show({names::parLinearisation}).empty());
  EXPECT_TRUE(connection.Access().Current(names::parLinearisation));
}

}  // namespace

}  // namespace exchange_counts_test
