// Item arrays: the device's parameter index and its unit map, the table-point arrays, and the
// two index variables that offer an array's indices.

#include "relations/arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "member_checks.h"
#include "reference_host_fixture.h"
#include "untouchable_host.h"
#include "variables/catalogue.h"

namespace arrays_test {

namespace {

using namespace ddc::host;

// Fixture over the reference host that WithReferenceHost provides as `host`; Elements flattens a
// built array into a map and an order list, and Without filters an order list, so the tests below
// can compare arrays as plain containers.
class Arrays : public ddc::test::WithReferenceHost {
 protected:
  // index -> referenced item name, and the indices in element order.
  struct Built {
    std::map<std::int32_t, std::string> items;
    // Every element's index is appended here, even one the map already holds, so a repeated index
    // still lengthens the order and shows up in size checks.
    std::vector<std::int32_t> order;
  };
  // Assumes the built array has an element list and that every element carries an index: the list
  // is dereferenced and the index read with value(), both unchecked, so a missing one ends the
  // test with an exception instead of a message.
  Built Elements(const std::string& array) {
    Built out;
    const auto built = host.BuildArray(array);
    for (const auto& element : *built->Elements()) {
      const auto index = element->Index().value();
      // emplace keeps the first item for an index and returns false on a repeat, which fails the
      // test with the array name and the repeated index.
      EXPECT_TRUE(out.items.emplace(index, element->Item()->Name()).second) << array << " repeats index " << index;
      out.order.push_back(index);
    }
    return out;
  }
  // Takes the list by value, so the caller's copy is untouched, and removes every occurrence of
  // each dropped index while keeping the rest in order; for example {5, 39, 7, 105} without {39,
  // 105} gives {5, 7}.
  static std::vector<std::int32_t> Without(std::vector<std::int32_t> indices, std::set<std::int32_t> dropped) {
    std::erase_if(indices, [&](auto i) { return dropped.contains(i); });
    return indices;
  }
};

// Runs over every catalogued array and requires a non-empty element list in which each element has
// an index and passes ExpectSoundReference.
TEST_F(Arrays, EveryElementNamesARegisteredItemOfItsKindWithBothTexts) {
  for (const auto& entry : ddc::relations::ArrayCatalogue()) {
    const std::string name(entry.name);
    const auto array = host.BuildArray(name);
    // Stopping here keeps the loop below from dereferencing an absent element list.
    ASSERT_TRUE(array->Elements()) << name;
    EXPECT_GT(array->Elements()->Count(), 0u) << name;
    for (const auto& element : *array->Elements()) {
      EXPECT_TRUE(element->Index()) << name;
      ddc::test::ExpectSoundReference(host, *element, name);
    }
  }
}

// Exactly three arrays have labels; every other catalogued array must report no label at all, and
// an empty-string label would count as a failure.
TEST_F(Arrays, LabelsOnlyWhereTheArrayHasOne) {
  const std::map<std::string, std::string> labelled = {{"variable_array_val", "VARIABLE_ARRAY_VALUE"},
                                                       {"variable_array_unit", "VARIABLE_ARRAY_UNIT"},
                                                       {"format_table", "FORMAT_TABLE"}};
  for (const auto& entry : ddc::relations::ArrayCatalogue()) {
    const std::string name(entry.name);
    const auto it = labelled.find(name);
    EXPECT_EQ(host.BuildArray(name)->Label(), it == labelled.end() ? std::nullopt : std::optional(it->second)) << name;
  }
}

// The value array has 160 indices that are not in sequence, so the checks sample single indices
// and confirm that 39 and 105 are absent; those two are the unit-only indices tested next.
TEST_F(Arrays, EveryDeviceParameterHasOneIndex) {
  const auto val = Elements("variable_array_val");
  ASSERT_EQ(val.order.size(), 160u);
  EXPECT_EQ(val.items.at(86), "parMeasuredDistanceKRX");
  EXPECT_EQ(val.items.at(44), "parMeasuredDistance");
  EXPECT_EQ(val.items.at(0), "parOperationCode");
  EXPECT_EQ(val.items.at(371), "parTagNumber");
  EXPECT_FALSE(val.items.contains(39) || val.items.contains(105));

  // Appended in the description's order, not sorted.
  EXPECT_EQ(std::vector<std::int32_t>(val.order.begin(), val.order.begin() + 5), (std::vector{59, 36, 202, 203, 45}));
  EXPECT_EQ(val.order.back(), 130);

  // The device parameters are the catalogue's positions 58 to 217, each indexed exactly once.
  const auto& catalogue = ddc::variables::VariableCatalogue();
  std::multiset<std::string> parameters;
  for (const auto& [index, item] : val.items) parameters.insert(item);
  // begin()+57 up to begin()+217 covers 160 catalogue entries, one for each element. A multiset is
  // used so that a parameter reached through two indices counts 2 and fails the check.
  for (auto it = catalogue.begin() + 57; it != catalogue.begin() + 217; ++it)
    EXPECT_EQ(parameters.count(std::string(it->name)), 1u) << it->name;
}

// The unit map has 162 elements: the value array's 160 plus the two unit-only indices 39 and 105.
TEST_F(Arrays, UnitMapFollowsTheIndexWithTwoUnitOnlyIndices) {
  const auto val = Elements("variable_array_val");
  const auto unit = Elements("variable_array_unit");
  ASSERT_EQ(unit.order.size(), 162u);
  // Removing the two extra indices must give the value array's order exactly, so the unit map is
  // the same sequence with two indices inserted.
  EXPECT_EQ(Without(unit.order, {39, 105}), val.order);
  // Returns the index just before the given one in the unit order; after(39) == 121 means 39 is
  // placed directly after 121.
  const auto after = [&](std::int32_t index) { return *(std::find(unit.order.begin(), unit.order.end(), index) - 1); };
  EXPECT_EQ(after(39), 121);
  EXPECT_EQ(after(105), 43);

  std::map<std::string, int> per_unit;
  for (const auto& [index, item] : unit.items) ++per_unit[item];
  // The four counts add up to 162, so every unit element is one of these four items.
  EXPECT_EQ(per_unit,
            (std::map<std::string, int>{
                {"parDistanceUnit", 43}, {"parCustomerUnit", 3}, {"parCurrentOutput", 1}, {"nul_unit", 115}}));

  const std::map<std::int32_t, std::string> samples = {
      {86, "parDistanceUnit"}, {44, "parDistanceUnit"}, {60, "parDistanceUnit"}, {121, "parDistanceUnit"},
      {56, "parCustomerUnit"}, {59, "parCustomerUnit"}, {67, "parCustomerUnit"}, {54, "parCurrentOutput"},
      {39, "nul_unit"},        {105, "nul_unit"},       {0, "nul_unit"}};
  // at() throws for a missing index, so every sampled index must be present in the unit map.
  for (const auto& [index, expected] : samples) EXPECT_EQ(unit.items.at(index), expected) << index;
  EXPECT_EQ(val.items.at(54), "parCurrentOutput") << "the current output is its own unit";
}

// Three indices resolve to the same variable, and their order is fixed as 0, 88, 89.
TEST_F(Arrays, FormatTableMapsThreeIndicesToOneVariable) {
  const auto format = Elements("format_table");
  EXPECT_EQ(format.order, (std::vector{0, 88, 89}));
  for (const auto& [index, item] : format.items) EXPECT_EQ(item, "format") << index;
}

// Each table has 32 points. The plain arrays are indexed 0 to 31, and the _com arrays by device
// position 212 to 243; for example, XValue_00_00_com index 217 (212 + 5) names
// LEInputLevelManual_1_5.
TEST_F(Arrays, TablePointArraysByPointNumberAndByDevicePosition) {
  struct Case {
    const char* array;
    std::int32_t first_index;
    const char* prefix;
  };
  for (const auto& c :
       {Case{"XValue_00_00", 0, "LEInputLevelManual_1_"}, Case{"XValue_00_00_com", 212, "LEInputLevelManual_1_"},
        Case{"YValue_00_00", 0, "LE_InputVolume_1_"}, Case{"YValue_00_00_com", 212, "LE_InputVolume_1_"}}) {
    const auto points = Elements(c.array);
    ASSERT_EQ(points.order.size(), 32u) << c.array;
    for (std::int32_t n = 0; n < 32; ++n) {
      EXPECT_EQ(points.order[n], c.first_index + n) << c.array;
      EXPECT_EQ(points.items.at(c.first_index + n), c.prefix + std::to_string(n)) << c.array;
    }
  }
}

TEST_F(Arrays, HartVariableAndDynamicVariableElements) {
  const auto hart_var = host.BuildArray("hart_var")->Elements()->Item(0);
  EXPECT_EQ(hart_var->Index(), 1);
  EXPECT_EQ(*hart_var->Item(), *NewItemId("device_id", kVariableKind));
  // The element's description is the same text as the built device_id variable's label, and its
  // help is an empty string, not unset.
  EXPECT_EQ(hart_var->Description(), host.BuildVariable("device_id")->Label()) << "the same standard text";
  EXPECT_EQ(hart_var->Help(), "");

  const auto pv = host.BuildArray("dynamic_variables")->Elements()->Item(0);
  EXPECT_EQ(pv->Index(), 1);
  EXPECT_EQ(*pv->Item(), *NewItemId("var_collection_level_1", kCollectionKind));
  EXPECT_EQ(pv->Description(), "PV|fr|VP|de|PV|kt|.b.PV.e.");
  // rfind with a start position of 0 only matches at the beginning, so this checks that the help
  // text begins with the given sentence.
  EXPECT_EQ(pv->Help()->rfind("Primary Variable- Digital representation that tracks the Analog Output(if it exists) "
                              "Number 1, under normal operating modes.",
                              0),
            0u);
}

// GetArrayElement gives back the built item itself, so a value set on the host beforehand can be
// read through the element.
TEST_F(Arrays, TheHostResolvesElementsToBuiltItems) {
  const auto val = host.BuildArray("variable_array_val");
  host.SetValue("parMeasuredDistanceKRX", 3.25);
  const auto krx = host.GetArrayElement(*val, 86);
  ASSERT_TRUE(krx);
  EXPECT_EQ(krx->AsVariable()->Value(), DDValue(3.25));
  EXPECT_EQ(krx->Id()->Name(), "parMeasuredDistanceKRX");
  // Index 39 resolves to nothing in the value array but to nul_unit in the unit map.
  EXPECT_EQ(host.GetArrayElement(*val, 39), nullptr) << "a unit-only index has no parameter";
  EXPECT_EQ(host.GetArrayElement(*host.BuildArray("variable_array_unit"), 39)->Id()->Name(), "nul_unit");

  const auto point = host.GetArrayElement(*host.BuildArray("XValue_00_00_com"), 212);
  ASSERT_TRUE(point);
  EXPECT_EQ(point->Id()->Name(), "LEInputLevelManual_1_0");
  // Index 0 is valid in XValue_00_00 but not in its _com twin, whose indices begin at 212.
  EXPECT_EQ(host.GetArrayElement(*host.BuildArray("XValue_00_00_com"), 0), nullptr);

  const auto pv = host.GetArrayElement(*host.BuildArray("dynamic_variables"), 1);
  ASSERT_TRUE(pv);
  // The element is the full primary-variable collection, with the same 15 members the collection
  // tests expect.
  EXPECT_EQ(pv->AsCollection()->Members()->Count(), 15u) << "the element is the built collection";
}

// Each index variable's type links to its array and lists that array's indices as allowed values,
// in element order rather than sorted.
TEST_F(Arrays, IndexVariablesOfferTheIndicesOfTheirArray) {
  struct Case {
    const char* variable;
    const char* label;
    std::int16_t size;
    const char* array;
  };
  for (const auto& c : {Case{"variable_array_index", "VARIABLE_ARRAY_INDEX", 2, "variable_array_val"},
                        Case{"format_table_index", "FORMAT_TABLE_INDEX", 1, "format_table"}}) {
    const auto var = host.BuildVariable(c.variable);
    EXPECT_EQ(var->Label(), c.label);
    EXPECT_EQ(var->ClassSet()->SetIndices(), std::vector<std::int32_t>{12}) << c.variable;
    const auto& type = *var->Type();
    // Both variables report type kind 6, and each has its own size: 2 for variable_array_index and
    // 1 for format_table_index.
    EXPECT_EQ(type.Kind(), 6) << c.variable;
    EXPECT_EQ(type.Size(), c.size) << c.variable;
    ASSERT_TRUE(type.IndexedArray() && type.IndexValues()) << c.variable;
    EXPECT_EQ(*type.IndexedArray()->Id(), *NewItemId(c.array, kArrayKind));
    const auto expected = Elements(c.array).order;
    EXPECT_EQ(std::vector<std::int32_t>(type.IndexValues()->begin(), type.IndexValues()->end()), expected)
        << c.variable << ": the indices in element order";
  }
  // The value index offers exactly the 160 parameter indices, and neither unit-only index appears
  // among them.
  const auto values = host.BuildVariable("variable_array_index")->Type()->IndexValues();
  EXPECT_EQ(values->Count(), 160u);
  EXPECT_EQ(std::count_if(values->begin(), values->end(), [](auto v) { return v == 39 || v == 105; }), 0);
}

// Names of other item kinds, a different capitalisation, a trailing space and the empty string all
// return the same object unchanged, with no label and no elements.
TEST(ArrayDispatch, WrongKindOrUnknownNameLeavesTheObjectAlone) {
  ddc::test::UntouchableHost host;
  auto dm = ddc::CreateDataModel();
  for (const char* name : {"var_collection_level_1", "variable_array_index", "Variable_array_val", "hart_var ", ""}) {
    auto array = std::make_shared<DDItemArray>();
    EXPECT_EQ(dm->ComputeArrayAttrs(host, host, name, array), array) << name;
    EXPECT_FALSE(array->Label() || array->Elements()) << name;
  }
  auto array = std::make_shared<DDItemArray>();
  // A real array name succeeds even with the UntouchableHost passed as both arguments, which shows
  // that building arrays makes no host calls.
  EXPECT_NO_THROW(dm->ComputeArrayAttrs(host, host, "variable_array_unit", array)) << "arrays read nothing";
  EXPECT_EQ(array->Elements()->Count(), 162u);
}

}  // namespace

}  // namespace arrays_test
