// The HART universal and common-practice variables and the standard tables behind them.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>

#include "reference_host_fixture.h"
#include "variables/catalogue.h"

namespace hart_variables_test {

namespace {

using namespace ddc::host;
using Flags = std::vector<std::int32_t>;

// Each `BuildVariable` call here goes through the shared reference host, so these helpers fail the
// test the same way a direct lookup would.
class HartVariables : public ddc::test::WithReferenceHost {
 protected:
  // Collects the enumeration values in the order the type yields them, which the tests compare
  // against declared order.
  std::vector<std::int32_t> EnumValues(const std::string& name) {
    std::vector<std::int32_t> out;
    auto type = host.BuildVariable(name)->Type();
    for (const auto& [value, entry] : type->EnumValues()) out.push_back(value);
    return out;
  }
  // Throws `HostError` for a value the enumeration lacks, as the absent-value checks rely on.
  std::shared_ptr<DDEnumValue> Entry(const std::string& name, std::int32_t value) {
    return host.BuildVariable(name)->Type()->EnumValue(value);
  }
};

TEST_F(HartVariables, StandardTablesAreHostOnlyEnumerations) {
  struct Table { const char* name; std::size_t entries; std::int32_t highest; };
  // For each table, `entries` is the expected count and `highest` is the largest value. When
  // `highest` is 253 the table ends in the four shared codes 250 to 253 checked below.
  for (const auto& t : std::initializer_list<Table>{
           {"unique_device_type_code", 3, 254}, {"rosemount_model_code", 35, 39},
           {"rosemount_analytical_model_code", 8, 81}, {"kayray_model_code", 3, 15}, {"micro_motion_model_code", 4, 30},
           {"units_code", 165, 253}, {"transfer_function_code", 13, 253}, {"material_code", 46, 253},
           {"alarm_selection_code", 7, 253}, {"write_protect_code", 6, 253}, {"company_identification_code", 117, 253},
           {"burst_mode_control_code", 6, 253}, {"physical_signaling_codes", 5, 6}, {"flag_assignment", 3, 4},
           {"operating_mode_code", 5, 253}, {"analog_output_numbers_code", 4, 4}}) {
    SCOPED_TRACE(t.name);
    auto v = host.BuildVariable(t.name);
    EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{12});
    EXPECT_TRUE(v->Handling(kHandlingRead) && v->Handling(kHandlingWrite));
    EXPECT_FALSE(v->Label());
    EXPECT_FALSE(v->Help());
    EXPECT_EQ(v->Type()->Kind(), 4);
    EXPECT_EQ(v->Type()->Size(), 1);
    EXPECT_EQ(v->Type()->EnumValues().size(), t.entries);
    EXPECT_EQ(v->Type()->MaxEnumValue(), t.highest);
    // Counting distinct values catches a table that repeats a value, since `EnumValues().size()`
    // alone would not show it.
    std::set<std::int32_t> distinct;
    for (const auto& [value, entry] : v->Type()->EnumValues()) {
      distinct.insert(value);
      EXPECT_FALSE(entry->Description()->empty()) << value;
      // Help must be present for every entry, but it may be empty: the shared entries 250 to 253
      // carry an empty help string.
      EXPECT_TRUE(entry->Help()) << value;
    }
    EXPECT_EQ(distinct.size(), t.entries);
    if (t.highest == 253) {
      for (const auto& [value, text] : {std::pair{250, "Not used"}, {251, "None"}, {252, "Unknown"}, {253, "Spcl"}}) {
        EXPECT_EQ(v->Type()->EnumValue(value)->Description(), text);
        EXPECT_EQ(v->Type()->EnumValue(value)->Help(), "");
      }
    }
  }
}

TEST_F(HartVariables, StandardTableTextsAndOrder) {
  const auto units = EnumValues("units_code");
  using Values = std::vector<std::int32_t>;
  // Declared order is kept: units start 32, 33, 34, 35 and only then 1, so nothing here sorts the
  // table.
  EXPECT_EQ(Values(units.begin(), units.begin() + 5), (Values{32, 33, 34, 35, 1}));
  // The table ends with 160 and then the four shared codes 250 to 253.
  EXPECT_EQ(Values(units.end() - 5, units.end()), (Values{160, 250, 251, 252, 253}));
  struct Text { const char* table; std::int32_t value; const char* description; const char* help; };
  for (const auto& t : std::initializer_list<Text>{
           {"unique_device_type_code", 0, "ASCII Term|fr|Term ASCII|kt|.b.ASCII Term.e.", ""},
           {"unique_device_type_code", 253, "Spcl", ""},
           {"unique_device_type_code", 254, "Expansion|fr|Expansion|de|Expansion|kt|kakutyou", ""},
           {"rosemount_model_code", 11, "Model 11", ""},
           {"units_code", 32, "degC", "Degrees Celsius"},
           {"units_code", 49, "mm", "Millimeters"},
           {"transfer_function_code", 0, "Linear", "y = m*x + b (output proportional to input; in percent: y = x)"},
           {"write_protect_code", 1, "Yes", "Write protected"},
           {"company_identification_code", 17, "Manufacturer 17", ""},
           {"company_identification_code", 100, "Oval", ""},
           {"flag_assignment", 2, "Command #39, EEPROM cntrl, required", ""},
           {"operating_mode_code", 0, "Normal|fr|Normal|kt|no-maru", ""}}) {
    auto entry = Entry(t.table, t.value);
    EXPECT_EQ(entry->Value(), t.value);
    EXPECT_EQ(entry->Description(), t.description) << t.table;
    EXPECT_EQ(entry->Help(), t.help) << t.table;
  }
}

// Each variable takes its entries from a standard table through the kernel. The lookup count must
// equal the entry count, one lookup per copied entry: for example, 79 for the distributors.
TEST_F(HartVariables, CopiedEntriesTakeTheTableTextButNotItsHelp) {
  struct Copy { const char* variable; const char* table; std::size_t entries; };
  for (const auto& c : std::initializer_list<Copy>{{"write_protect", "write_protect_code", 6},
                                                   {"physical_signaling_code", "physical_signaling_codes", 3},
                                                   {"private_label_distributor", "company_identification_code", 79}}) {
    SCOPED_TRACE(c.variable);
    // A fresh counting kernel per variable keeps the lookup counts of one case out of the next.
    ddc::test::CountingKernel kernel(host);
    auto v = std::make_shared<DDVariable>();
    dm->ComputeVarAttrs(kernel, host, c.variable, v);
    EXPECT_EQ(kernel.lookups, (std::map<std::string, int>{{c.table, static_cast<int>(c.entries)}}));
    ASSERT_EQ(v->Type()->EnumValues().size(), c.entries);
    for (const auto& [value, entry] : v->Type()->EnumValues()) {
      EXPECT_EQ(entry->Description(), Entry(c.table, value)->Description()) << value;
      // Only the description is copied. The table's own help, such as "Write protected" for
      // `write_protect_code` 1, is not.
      EXPECT_EQ(entry->Help(), "") << value;
    }
  }
  EXPECT_EQ(Entry("write_protect", 1)->Description(), "Yes");
  EXPECT_EQ(Entry("write_protect_code", 1)->Help(), "Write protected");

  const auto distributors = EnumValues("private_label_distributor");
  EXPECT_TRUE(std::is_sorted(distributors.begin(), distributors.end()));
  // The jump from index 73 holding 74 to index 74 holding 100 leaves 75 to 99 out, which the
  // throws below confirm at both ends.
  EXPECT_EQ(distributors[73], 74);
  EXPECT_EQ(distributors[74], 100);
  auto type = host.BuildVariable("private_label_distributor")->Type();
  for (auto absent : {0, 75, 99, 101, 113, 254}) EXPECT_THROW(type->EnumValue(absent), HostError) << absent;
  EXPECT_EQ(type->EnumValue(100)->Description(), "Oval");
}

TEST_F(HartVariables, TransferFunctionMixesACopiedEntryWithTheDevicesOwn) {
  // Entries keep their declared order {0, 245, 241, 242, 4, 243}. 0 is copied from
  // `transfer_function_code` and the rest belong to the device.
  EXPECT_EQ(EnumValues("output_transfer_function"), (std::vector<std::int32_t>{0, 245, 241, 242, 4, 243}));
  auto v = host.BuildVariable("output_transfer_function");
  EXPECT_EQ(v->Label(), "Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu");
  // The maximum is the largest value, 245, not the last one declared, 243.
  EXPECT_EQ(v->Type()->MaxEnumValue(), 245);
  EXPECT_EQ(v->Type()->EnumValue(0)->Description(), "Linear");
  EXPECT_EQ(v->Type()->EnumValue(0)->Help(), "");
  // The trailing spaces and the leading empty "|en|" section are kept exactly as declared.
  EXPECT_EQ(v->Type()->EnumValue(245)->Description(), "|en|horizonzal zyl.|de|zylindrisch liegend        ");
  EXPECT_EQ(v->Type()->EnumValue(243)->Description(), "|en|clear table|de|Tabelle löschen");
}

TEST_F(HartVariables, EntriesInDeclaredOrder) {
  // Declared as 1 then 0. The maximum is still 1, taken over the values rather than by position.
  EXPECT_EQ(EnumValues("burst_mode_select"), (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(host.BuildVariable("burst_mode_select")->Type()->MaxEnumValue(), 1);
  EXPECT_EQ(Entry("manufacturer_id", 0xB5)->Description(), "Brenholt & Marr|kt|.b.Brenholt & Marr.e.");
  EXPECT_EQ(EnumValues("manufacturer_id").size(), 1u);
  EXPECT_EQ(Entry("device_type", 16)->Description(), "KRX53x");
  EXPECT_EQ(EnumValues("nul_unit"), std::vector<std::int32_t>{251});
}

TEST_F(HartVariables, ClassAndHandlingOfTheHartVariables) {
  struct Access { const char* name; Flags classes; bool read; bool write; };
  for (const auto& a : std::initializer_list<Access>{
           {"tag", {8}, true, true}, {"message", {8}, true, true}, {"date", {8}, true, true},
           {"final_assembly_number", {8}, true, true}, {"response_code", {10, 12}, true, true},
           {"comm_status", {7, 9, 10}, true, true}, {"device_status", {7, 9, 10}, true, false},
           {"manufacturer_id", {7}, true, false}, {"write_protect", {8}, true, false},
           {"xmtr_specific_status_3", {8, 9, 10}, true, false}, {"polling_address", {7}, false, true},
           {"response_preambles", {7}, false, true}, {"burst_command_number", {7}, false, true},
           {"burst_mode_select", {7}, false, true}, {"format", {0}, true, false}, {"dummy_float", {1}, true, false}}) {
    auto v = host.BuildVariable(a.name);
    EXPECT_EQ(v->ClassSet()->SetIndices(), a.classes) << a.name;
    EXPECT_EQ(v->Handling(kHandlingRead), a.read) << a.name;
    EXPECT_EQ(v->Handling(kHandlingWrite), a.write) << a.name;
  }
}

// Each row lists the kind and size, then display and edit formats, then the optional minimum and
// maximum. An absent min or max means `MinValue(0)` or `MaxValue(0)` must be empty.
TEST_F(HartVariables, TypesAndLimits) {
  struct Type { const char* name; std::int32_t kind; std::optional<std::int16_t> size; const char* display;
                const char* edit; std::optional<int> min; std::optional<int> max; };
  for (const auto& t : std::initializer_list<Type>{
           {"request_preambles", 3, 1, "%G", "%G", 2, 20}, {"transmitter_revision", 3, 1, "%G", "%G", 1, 1},
           {"polling_address", 3, 1, "%G", "%G", {}, 15}, {"device_id", 3, 3, "%G", "%G", {}, {}},
           {"final_assembly_number", 3, 3, "6u", "6u", {}, {}}, {"sensor_serial_number", 3, 3, "7u", "%G", {}, {}},
           {"format", 3, 1, "01u", "%G", 0, 4}, {"value_4mA", 0, {}, ".4f", "%G", {}, {}}}) {
    SCOPED_TRACE(t.name);
    auto type = host.BuildVariable(t.name)->Type();
    EXPECT_EQ(type->Kind(), t.kind);
    EXPECT_EQ(type->Size(), t.size);
    EXPECT_EQ(type->DisplayFormat(), t.display);
    EXPECT_EQ(type->EditFormat(), t.edit);
    EXPECT_EQ(type->MinValue(0), t.min ? std::optional<DDValue>(*t.min) : std::nullopt);
    EXPECT_EQ(type->MaxValue(0), t.max ? std::optional<DDValue>(*t.max) : std::nullopt);
  }
  // String and date kinds are checked apart, since they carry no formats or limits here.
  for (const auto& [name, kind, size] : {std::tuple{"tag", 8, 8}, {"message", 8, 32}, {"descriptor", 8, 16},
                                         {"date", 11, 3}}) {
    EXPECT_EQ(host.BuildVariable(name)->Type()->Kind(), kind) << name;
    EXPECT_EQ(host.BuildVariable(name)->Type()->Size(), size) << name;
  }
}

TEST_F(HartVariables, DeviceStatusBitsCarryStatusAndOutputClasses) {
  struct Expected { std::int32_t bit; Flags status; std::optional<std::tuple<std::int32_t, bool, bool>> output; };
  auto type = host.BuildVariable("device_status")->Type();
  EXPECT_EQ(type->Kind(), 5);
  EXPECT_EQ(type->MaxBitValue(), 128);
  EXPECT_EQ(host.BuildVariable("device_status")->Label(), "Device status|de|Gerätestatus");
  // Each row lists a bit with its expected status class indices and, where present, one output
  // class as a (kind, flag 0, flag 1) tuple. Bits 0x10 to 0x80 carry no output class.
  for (const auto& e : std::initializer_list<Expected>{{0x01, {}, std::tuple{0, false, true}},
                                                       {0x02, {}, std::tuple{0, false, true}},
                                                       {0x04, {}, std::tuple{2, false, true}},
                                                       {0x08, {}, std::tuple{2, true, false}},
                                                       {0x10, {13}, {}},
                                                       {0x20, {5}, {}},
                                                       {0x40, {5, 15}, {}},
                                                       {0x80, {13}, {}}}) {
    SCOPED_TRACE(e.bit);
    const auto& bit = type->BitEnumValue(e.bit);
    ASSERT_TRUE(bit->StatusClasses());
    EXPECT_EQ(bit->StatusClasses()->SetIndices(), e.status);
    // `OutputClasses` is dereferenced for every bit, so even bits without an output class must
    // return an empty list rather than null.
    const auto& outputs = *bit->StatusClasses()->OutputClasses();
    ASSERT_EQ(outputs.Count(), e.output ? 1u : 0u);
    if (e.output) {
      EXPECT_EQ(outputs.Item(0)->Kind(), std::get<0>(*e.output));
      EXPECT_EQ(outputs.Item(0)->Flag(0), std::get<1>(*e.output));
      EXPECT_EQ(outputs.Item(0)->Flag(1), std::get<2>(*e.output));
    }
  }
}

TEST_F(HartVariables, CommStatusHasFiveBits) {
  auto type = host.BuildVariable("comm_status")->Type();
  EXPECT_EQ(type->MaxBitValue(), 64);
  ASSERT_EQ(type->BitEnumValues().size(), 5u);
  // Five bits out of the eight between 0x01 and 0x80: 0x01, 0x04 and 0x80 are absent and throw
  // `HostError`.
  for (auto absent : {0x01, 0x04, 0x80}) EXPECT_THROW(type->BitEnumValue(absent), HostError) << absent;
  for (const auto& [value, bit] : type->BitEnumValues()) {
    EXPECT_EQ(bit->StatusClasses()->SetIndices(), (Flags{0, 9})) << value;
    EXPECT_EQ(bit->StatusClasses()->OutputClasses()->Count(), 0u) << value;
  }
  EXPECT_EQ(type->BitEnumValue(0x08)->Description(), "Longitudinal parity error");
}

TEST_F(HartVariables, DeviceFlagsCopyTheirTextsAndHaveNoClasses) {
  ddc::test::CountingKernel kernel(host);
  auto v = std::make_shared<DDVariable>();
  dm->ComputeVarAttrs(kernel, host, "device_flags", v);
  // All three bit texts come from `flag_assignment`, one lookup each for bits 1, 2 and 4.
  EXPECT_EQ(kernel.lookups, (std::map<std::string, int>{{"flag_assignment", 3}}));
  EXPECT_EQ(v->Type()->MaxBitValue(), 4);
  for (auto value : {1, 2, 4}) {
    const auto& bit = v->Type()->BitEnumValue(value);
    EXPECT_EQ(bit->Description(), Entry("flag_assignment", value)->Description());
    EXPECT_EQ(bit->Help(), "");
    EXPECT_FALSE(bit->StatusClasses());
    EXPECT_FALSE(bit->Action());
    EXPECT_FALSE(bit->FunctionalClass());
  }
}

// Alarms (A..., E...) carry status classes 0 and 10 except A171, warnings (W...) 7 and 8, bits
// without text 15; each text has the same code in its en, de, fr and it sections.
TEST_F(HartVariables, TransmitterStatusBitsFollowTheirCodes) {
  // Six status bytes, `xmtr_specific_status_0` to `_5`, labelled "Status group 1" to "Status group
  // 6". Each has all eight bits declared, even where a bit has no text.
  for (int byte = 0; byte < 6; ++byte) {
    const std::string name = "xmtr_specific_status_" + std::to_string(byte);
    auto v = host.BuildVariable(name);
    EXPECT_EQ(v->Label(), "Status group " + std::to_string(byte + 1));
    EXPECT_EQ(v->Type()->MaxBitValue(), 128) << name;
    ASSERT_EQ(v->Type()->BitEnumValues().size(), 8u) << name;
    for (const auto& [value, bit] : v->Type()->BitEnumValues()) {
      SCOPED_TRACE(name + " bit " + std::to_string(value));
      const std::string text = *bit->Description();
      EXPECT_EQ(bit->Help(), "");
      EXPECT_FALSE(bit->Action());
      EXPECT_FALSE(bit->FunctionalClass());
      const auto classes = bit->StatusClasses()->SetIndices();
      // Empty texts and A171 take class 15, and there is no code to check in them.
      if (text.empty() || text.starts_with("|en|A171")) {
        EXPECT_EQ(classes, Flags{15});
        continue;
      }
      // The text starts with "|en|", so the four characters after it are the code: "|en|A111
      // electronics defect" gives "A111".
      const std::string code = text.substr(4, 4);
      EXPECT_EQ(classes, code[0] == 'W' ? (Flags{7, 8}) : (Flags{0, 10}));
      // Each search starts where the previous one matched, so the sections must appear in the
      // order en, de, fr, it. Once one is missing, `at` becomes npos and every later search fails
      // as well.
      std::size_t at = 0;
      for (const char* tag : {"|en|", "|de|", "|fr|", "|it|"}) {
        at = text.find(std::string(tag) + code + "    ", at);
        EXPECT_NE(at, std::string::npos) << tag;
      }
    }
  }
  EXPECT_EQ(host.BuildVariable("xmtr_specific_status_0")->Type()->BitEnumValue(0x02)->Description(),
            "|en|A111    electronics defect|de|A111    Elektronik defekt|fr|A111    defaut electronique|it|A111    "
            "Guasto elettron.");
  // The last status byte is all spare: eight bits, each with an empty description.
  auto spare = host.BuildVariable("xmtr_specific_status_5")->Type();
  for (const auto& [value, bit] : spare->BitEnumValues()) EXPECT_EQ(bit->Description(), "") << value;
}

// None of the 57 has a validity rule or reads another variable except to copy entry texts;
// help texts are English only and begin with the label's long form.
TEST_F(HartVariables, NoneReadsOtherValuesOrTouchesValidity) {
  // The only tables any of these variables may read, for copying entry texts.
  const std::set<std::string> tables = {"write_protect_code", "physical_signaling_codes", "company_identification_code",
                                        "flag_assignment", "transfer_function_code"};
  for (const auto& entry : ddc::variables::HartUniversalVariables()) {
    const std::string name(entry.name);
    ddc::test::CountingKernel kernel(host);
    auto v = std::make_shared<DDVariable>();
    // Starting as invalid shows whether `ComputeVarAttrs` sets validity. It must leave it false.
    v->Valid(false);
    dm->ComputeVarAttrs(kernel, host, name, v);
    EXPECT_FALSE(v->Valid()) << name;
    EXPECT_FALSE(dm->ComputeVarValidity(kernel, host, name, v)) << name;
    // Any lookup outside the allowed tables means the variable reads another variable's value.
    for (const auto& [looked_up, count] : kernel.lookups) EXPECT_TRUE(tables.contains(looked_up)) << name;
    EXPECT_FALSE(v->ClassSet()->SetIndices().empty()) << name;
    if (v->Help()) {
      // No '|' means no language sections. "- " marks where the label's long form ends and the
      // explanation begins.
      EXPECT_EQ(v->Help()->find('|'), std::string::npos) << name;
      EXPECT_NE(v->Help()->find("- "), std::string::npos) << name;
    }
  }
}

}  // namespace

}  // namespace hart_variables_test
