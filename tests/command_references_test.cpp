// Command data items resolved through the host at every computation: members of the
// primary-variable record, and array elements picked by an index variable's current value.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/commands.h"

namespace command_references_test {

namespace {

using namespace ddc::host;
using Items = std::vector<std::string>;

// The position text in each expected message is followed by one of these two endings.
const std::string kNothing = ": reference evaluates to Nothing";
const std::string kNotVariable = ": reference must evaluate to variable";

// Registered fetches an item the host has registered under a name and kind. If the item is
// missing, the test is marked failed but carries on with the null result.
class CommandReferences : public ddc::test::WithCommands {
 protected:
  std::shared_ptr<DDItem> Registered(const std::string& name, std::int32_t kind) {
    auto item = host.Find(name, kind);
    EXPECT_TRUE(item) << name;
    return item;
  }
};

// --- dynamic_variables[1].MEMBER -------------------------------------------------------------

TEST_F(CommandReferences, MissingMemberIsReportedOnceAndItsItemStays) {
  // A null entry makes the kernel answer nothing for DIGITAL_UNITS. The item stays in the reply,
  // rendered as Nothing, and one diagnostic gives its position.
  kernel.members["DIGITAL_UNITS"] = nullptr;
  EXPECT_EQ(Reply("read_pv"), (Items{"response_code", "device_status", "Nothing", "parMeasuredValue"}));
  EXPECT_EQ(TakeMessages(), Items{R"(00\\02\\0501\\UNIV5: 668, 94)" + kNothing});
}

TEST_F(CommandReferences, MissingElementIsReportedTwicePerItemLastItemFirst) {
  // With no element, both items that go through the record fail to resolve; each is reported
  // twice, and the value's two reports come before the units'.
  kernel.elements["dynamic_variables"] = nullptr;
  EXPECT_EQ(Reply("read_pv"), (Items{"response_code", "device_status", "Nothing", "Nothing"}));
  const std::string units = R"(00\\02\\0501\\UNIV5: 668, 94)" + kNothing;
  const std::string value = R"(00\\02\\0501\\UNIV5: 668,132)" + kNothing;
  EXPECT_EQ(TakeMessages(), (Items{value, value, units, units}));
}

TEST_F(CommandReferences, MemberThatIsNoVariableIsReportedAndLeftNothing) {
  // A member that resolves to a collection, menu or command is rejected with the must-be-variable
  // message and rendered as Nothing.
  for (const auto& [name, kind] : {std::pair{"var_collection_level_1", kCollectionKind}, {"CALIBRATION", kMenuKind},
                                   {"read_pv", kCommandKind}}) {
    kernel.members["DIGITAL_UNITS"] = Registered(name, kind);
    EXPECT_EQ(Reply("read_pv"), (Items{"response_code", "device_status", "Nothing", "parMeasuredValue"})) << name;
    EXPECT_EQ(TakeMessages(), Items{R"(00\\02\\0501\\UNIV5: 668, 94)" + kNotVariable}) << name;
  }
}

// Overriding the member and then clearing it changes the reply each time, so members are resolved
// at every computation, not cached.
TEST_F(CommandReferences, RecordFollowsTheHostAtEveryComputation) {
  kernel.members["DIGITAL_VALUE"] = Registered("parMeasuredLevel", kVariableKind);
  EXPECT_EQ(Reply("read_pv").back(), "parMeasuredLevel");
  kernel.members.clear();
  EXPECT_EQ(Reply("read_pv").back(), "parMeasuredValue");
}

TEST_F(CommandReferences, HostFailuresWhileResolvingReachTheCaller) {
  // An element that is a variable where a collection is needed raises HostError instead of
  // producing a diagnostic.
  kernel.elements["dynamic_variables"] = Registered("parMeasuredValue", kVariableKind);
  EXPECT_THROW(Compute("read_pv"), HostError) << "element 1 is no collection";

  kernel.elements.clear();
  kernel.no_dynamic_variables = true;
  try {
    Compute("read_pv");
    ADD_FAILURE() << "an answer of nothing for the array must fail";
  } catch (const HostError& error) {
    // When the host has no array at all, the error names the array.
    EXPECT_STREQ(error.what(), "the host answered nothing for array dynamic_variables");
  }
}

// Every reference that can go unresolved, with its position text: the record has no members and
// no index variable selects an element.
TEST_F(CommandReferences, EveryUnresolvedReferenceReportsItsOwnPosition) {
  // An empty collection makes every member lookup fail. The index values 1, 0 and 1 select no
  // element in the parameter index, the table positions or the format table.
  kernel.elements["dynamic_variables"] = std::make_shared<DDCollection>();
  host.SetValue("variable_array_index", 1);
  host.SetValue("Lin2index", 0);
  host.SetValue("format_table_index", 1);
  const std::map<std::string, Items> expected = {
      {"read_pv", {R"(00\\02\\0501\\UNIV5: 668, 94)", R"(00\\02\\0501\\UNIV5: 668,132)"}},
      {"read_pv_current_and_percent_range", {R"(00\\02\\0501\\UNIV5: 694, 94)", R"(00\\02\\0501\\UNIV5: 694,131)"}},
      {"read_dynamic_variables_and_pv_current",
       {R"(X7\\10\\0102\\Krx53x02: 489, 44)", R"(X7\\10\\0102\\Krx53x02: 490, 44)",
        R"(X7\\10\\0102\\Krx53x02: 491, 44)"}},
      {"read_pv_sensor_info",
       {R"(00\\02\\0501\\UNIV5: 928, 64)", R"(00\\02\\0501\\UNIV5: 928,109)", R"(00\\02\\0501\\UNIV5: 929, 64)",
        R"(00\\02\\0501\\UNIV5: 929,107)", R"(00\\02\\0501\\UNIV5: 930, 64)"}},
      {"read_pv_output_info",
       {R"(00\\02\\0501\\UNIV5: 997, 64)", R"(00\\02\\0501\\UNIV5: 997, 99)", R"(00\\02\\0501\\UNIV5: 998, 64)",
        R"(00\\02\\0501\\UNIV5: 998,100)", R"(00\\02\\0501\\UNIV5: 998,142)", R"(00\\02\\0501\\UNIV5: 999, 64)"}},
      {"write_pv_damping_value", {R"(00\\03\\0701\\COMMON7: 130, 48)", R"(00\\03\\0701\\COMMON7: 135, 78)"}},
      {"enter_exit_fixed_pv_current_mode",
       {R"(00\\03\\0701\\COMMON7: 331, 48)", R"(00\\03\\0701\\COMMON7: 335, 78)"}},
      {"write_pv_units", {R"(00\\03\\0701\\COMMON7: 440, 48)", R"(00\\03\\0701\\COMMON7: 445, 78)"}},
      {"read_display_format", {R"(X7\\10\\0102\\Krx53x02:8110, 39)"}},
      {"read_index_parameter",
       {R"(X7\\10\\0102\\Krx53x02:8141, 61)", R"(X7\\10\\0102\\Krx53x02:8156, 27)",
        R"(X7\\10\\0102\\Krx53x02:8156, 56)"}},
      {"write_index_parameter",
       {R"(X7\\10\\0102\\Krx53x02:8226, 69)", R"(X7\\10\\0102\\Krx53x02:8234, 69)",
        R"(X7\\10\\0102\\Krx53x02:8244, 42)", R"(X7\\10\\0102\\Krx53x02:8244, 71)",
        R"(X7\\10\\0102\\Krx53x02:8250, 42)", R"(X7\\10\\0102\\Krx53x02:8250, 71)"}},
  };
  // Every catalogued command is computed, and its messages are compared as sorted lists, so their
  // order does not matter. A command missing from the map must report nothing.
  for (const auto& entry : ddc::commands::CommandCatalogue()) {
    const std::string name(entry.name);
    Compute(name);
    auto reported = TakeMessages();
    std::sort(reported.begin(), reported.end());
    Items positions;
    if (const auto it = expected.find(name); it != expected.end())
      for (const auto& position : it->second) positions.push_back(position + kNothing);
    std::sort(positions.begin(), positions.end());
    EXPECT_EQ(reported, positions) << name;
  }
}

// --- ARRAY[INDEX] ----------------------------------------------------------------------------

TEST_F(CommandReferences, ParameterIndexPicksTheParameterOrNothing) {
  // Where each command's indexed parameter item sits; the write command has one entry for its
  // request and one for its reply.
  const std::string read_at = R"(X7\\10\\0102\\Krx53x02:8141, 61)" + kNothing;
  const std::string write_at = R"(X7\\10\\0102\\Krx53x02:8226, 69)" + kNothing;
  const std::string echo_at = R"(X7\\10\\0102\\Krx53x02:8234, 69)" + kNothing;
  struct Case {
    std::int64_t index;
    const char* parameter;
  };
  // 39 exists only in the unit map, 1 nowhere.
  for (const auto& c : {Case{35, "parReset"}, Case{86, "parMeasuredDistanceKRX"}, Case{44, "parMeasuredDistance"},
                        Case{0, "parOperationCode"}, Case{39, "Nothing"}, Case{1, "Nothing"}}) {
    host.SetValue("variable_array_index", c.index);
    const bool found = c.parameter != std::string("Nothing");
    EXPECT_EQ(Reply("read_index_parameter"), (Items{"response_code", "device_status", c.parameter})) << c.index;
    EXPECT_EQ(TakeMessages(), found ? Items{} : Items{read_at}) << c.index;
    // The request renders the index variable with its info and index flags, followed by the picked
    // parameter.
    EXPECT_EQ(Request("write_index_parameter"), (Items{"variable_array_index+INFO+INDEX", c.parameter})) << c.index;
    EXPECT_EQ(Reply("write_index_parameter"), (Items{"response_code", "device_status", c.parameter})) << c.index;
    // Two computations of the write, each reporting its request and then its reply.
    EXPECT_EQ(TakeMessages(), found ? Items{} : (Items{write_at, echo_at, write_at, echo_at})) << c.index;
  }
}

// The table position picks both values of one point, with the point number equal to position −
// 212; for example, 227 gives point 15 in both arrays.
TEST_F(CommandReferences, TablePositionPicksBothValuesOfAPoint) {
  struct Case {
    std::int64_t position;
    const char* x;
    const char* y;
  };
  for (const auto& c : {Case{212, "LEInputLevelManual_1_0", "LE_InputVolume_1_0"},
                        Case{227, "LEInputLevelManual_1_15", "LE_InputVolume_1_15"},
                        Case{243, "LEInputLevelManual_1_31", "LE_InputVolume_1_31"}}) {
    host.SetValue("Lin2index", c.position);
    EXPECT_EQ(Reply("read_index_parameter", 1), (Items{"response_code", "device_status", c.x, c.y})) << c.position;
    EXPECT_EQ(Request("write_index_parameter", 1), (Items{"Lin2index+INFO+INDEX", c.x, c.y})) << c.position;
    EXPECT_EQ(Reply("write_index_parameter", 1), (Items{"response_code", "device_status", c.x, c.y})) << c.position;
  }
  EXPECT_EQ(TakeMessages(), Items{});

  // Outside 212 to 243 no point; each item reports once, the last of its list first.
  for (const std::int64_t position : {211, 244}) {
    host.SetValue("Lin2index", position);
    Compute("write_index_parameter");
    EXPECT_EQ(TakeMessages(),
              (Items{R"(X7\\10\\0102\\Krx53x02:8244, 71)" + kNothing, R"(X7\\10\\0102\\Krx53x02:8244, 42)" + kNothing,
                     R"(X7\\10\\0102\\Krx53x02:8250, 71)" + kNothing, R"(X7\\10\\0102\\Krx53x02:8250, 42)" + kNothing}))
        << position;
  }
}

// Only 0, 88 and 89 resolve, each to format. Any other index, including -1, gives Nothing and one
// message.
TEST_F(CommandReferences, DisplayFormatIndexHasThreeValues) {
  for (const std::int64_t index : {0, 88, 89}) {
    host.SetValue("format_table_index", index);
    EXPECT_EQ(Reply("read_display_format").back(), "format") << index;
  }
  EXPECT_EQ(TakeMessages(), Items{});
  for (const std::int64_t index : {1, 87, 90, -1}) {
    host.SetValue("format_table_index", index);
    EXPECT_EQ(Reply("read_display_format").back(), "Nothing") << index;
    EXPECT_EQ(TakeMessages(), Items{R"(X7\\10\\0102\\Krx53x02:8110, 39)" + kNothing}) << index;
  }
}

// Unlike record members, an indexed element is taken whatever its kind, with no message, and is
// rendered with its kind number.
TEST_F(CommandReferences, IndexedElementIsTakenWhateverItsKind) {
  kernel.elements["format_table"] = Registered("CALIBRATION", kMenuKind);
  EXPECT_EQ(Reply("read_display_format").back(), "CALIBRATION(kind 2)");
  EXPECT_EQ(TakeMessages(), Items{});
}

// Lookups are counted per variable name, with the count cleared before each computation. Commands
// missing from the map must not call GetVariable at all, and each count equals the number of items
// that use that index.
TEST_F(CommandReferences, EachIndexedReferenceLooksItsIndexUpItself) {
  const std::map<std::string, std::map<std::string, int>> expected = {
      {"read_display_format", {{"format_table_index", 1}}},
      {"read_index_parameter", {{"variable_array_index", 1}, {"Lin2index", 2}}},
      {"write_index_parameter", {{"variable_array_index", 2}, {"Lin2index", 4}}},
  };
  const std::map<std::string, int> none;
  for (const auto& entry : ddc::commands::CommandCatalogue()) {
    const std::string name(entry.name);
    kernel.lookups.clear();
    Compute(name);
    const auto it = expected.find(name);
    EXPECT_EQ(kernel.lookups, it == expected.end() ? none : it->second) << name;
  }
}

}  // namespace

}  // namespace command_references_test
