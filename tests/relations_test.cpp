// Refresh and unit relations: their lists and orders, and what a name of the wrong kind does.

#include "relations/relations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "reference_host_fixture.h"
#include "untouchable_host.h"

namespace relations_test {

namespace {

using namespace ddc::host;
using Names = std::vector<std::string>;

// The names of a list of variable identities, failing on an entry that names another kind.
Names VariableNames(const std::shared_ptr<DDItemIdList>& list) {
  // A null list gives no names, so the non-empty check in EveryListNamesRegisteredVariablesOnce
  // reports it rather than crashing.
  Names out;
  if (!list) return out;
  for (const auto& id : *list) {
    // EXPECT rather than ASSERT: an entry of the wrong kind is reported, but its name is still
    // collected so the comparisons go on.
    EXPECT_EQ(id->Kind(), kVariableKind) << id->Name();
    out.push_back(id->Name());
  }
  return out;
}

// Each helper builds the relation again from the reference host, so every call reflects the host's
// current state.
class Relations : public ddc::test::WithReferenceHost {
 protected:
  Names Triggers(const std::string& name) { return VariableNames(host.BuildRefreshRelation(name)->TriggerItems()); }
  Names Refreshed(const std::string& name) { return VariableNames(host.BuildRefreshRelation(name)->RefreshItems()); }
  Names ShownIn(const std::string& name) { return VariableNames(host.BuildUnitRelation(name)->Items()); }
};

// A unit relation is checked as two lists, its unit item alone and the items shown in it, and
// every other catalogue entry as its trigger and refresh lists.
TEST_F(Relations, EveryListNamesRegisteredVariablesOnce) {
  for (const auto& entry : ddc::relations::RelationCatalogue()) {
    const std::string name(entry.name);
    std::vector<Names> lists;
    if (host.KindOf(name) == kUnitRelationKind) {
      const auto relation = host.BuildUnitRelation(name);
      ASSERT_TRUE(relation->UnitItem()) << name;
      lists = {{relation->UnitItem()->Name()}, VariableNames(relation->Items())};
    } else {
      lists = {Triggers(name), Refreshed(name)};
    }
    for (const auto& list : lists) {
      EXPECT_FALSE(list.empty()) << name;
      // A set drops duplicates, so equal sizes mean no variable appears twice in the list.
      EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << name << " repeats a variable";
      // Find with kVariableKind confirms that the name is registered as a variable and not as some
      // other kind.
      for (const auto& variable : list) EXPECT_TRUE(host.Find(variable, kVariableKind)) << name << ": " << variable;
    }
  }
}

TEST_F(Relations, TriggersAndRefreshListsInOrder) {
  struct Case {
    const char* relation;
    Names triggers;
    Names refreshed;
  };
  // Vector equality compares order as well as content, so a reordered list fails even when it
  // names the same variables.
  for (const auto& c : {
           // A relation may refresh its own trigger, as parStartMappingRecord and parCustTankMap
           // do; parReset_refresh below does not.
           Case{"parClearLastError_refresh", {"parClearLastError"}, {"parLastError"}},
           Case{"parDaaRdWrValue_refresh", {"parDaaIndex1", "parDaaIndex2"}, {"parDaaRdWrValue"}},
           Case{"parLinearisation_refresh",
                {"parLinearisation"},
                {"parCylinderVessel", "parMaxVolume", "parInputVolume", "parInputLevelManual", "parTableNumber",
                 "parCustomerUnit"}},
           Case{"parStartMappingRecord_refresh",
                {"parStartMappingRecord"},
                {"parSuppressionDistance", "parPresMapRange", "parCustTankMap", "parRangeFactoryMap",
                 "parStartMappingRecord", "parCheckDistance"}},
           Case{"parCustTankMap_refresh", {"parCustTankMap"}, {"parPresMapRange", "parCustTankMap"}},
       }) {
    EXPECT_EQ(Triggers(c.relation), c.triggers) << c.relation;
    EXPECT_EQ(Refreshed(c.relation), c.refreshed) << c.relation;
  }
}

TEST_F(Relations, AResetRefreshesEverySettingItReturnsToDefault) {
  const auto refreshed = Refreshed("parReset_refresh");
  // ASSERT first, so the slice of the first four entries below never reads past a shorter list.
  ASSERT_EQ(refreshed.size(), 83u);
  EXPECT_EQ(Triggers("parReset_refresh"), Names{"parReset"});
  EXPECT_EQ(Names(refreshed.begin(), refreshed.begin() + 4),
            (Names{"parOperationCode", "parTankShape", "parDielectricConstant", "parProcessCondition"}));
  EXPECT_EQ(refreshed.back(), "parUpperAreaPlausibilityFu");
  // std::count compares each string with the literal, so the result is how many times the trigger
  // occurs among the 83.
  EXPECT_EQ(std::count(refreshed.begin(), refreshed.end(), "parReset"), 0) << "the trigger is not refreshed";
}

TEST_F(Relations, AUnitChangeRefreshesWhatIsShownInIt) {
  // The unit relation shows exactly the variables that the refresh on the same unit reloads, in
  // the same order.
  const Names in_customer_unit = {"parMeasuredValue", "parInputVolume", "parMaxVolume", "parSimulationValueVolume"};
  EXPECT_EQ(host.BuildUnitRelation("parCustomerUnit_relation")->UnitItem()->Name(), "parCustomerUnit");
  EXPECT_EQ(ShownIn("parCustomerUnit_relation"), in_customer_unit);
  EXPECT_EQ(Refreshed("parCustomerUnit_refresh"), in_customer_unit);
  EXPECT_EQ(Triggers("parCustomerUnit_refresh"), Names{"parCustomerUnit"});

  // The distance unit also refreshes the customer unit, which is not shown in it.
  const auto in_distance_unit = ShownIn("parDistanceUnit_relation");
  ASSERT_EQ(in_distance_unit.size(), 17u);
  EXPECT_EQ(in_distance_unit.front(), "parEmptyCalibration");
  EXPECT_EQ(in_distance_unit.back(), "parAbsMaxMessDist");
  // The expected refresh list is parCustomerUnit followed by the 17 shown variables, 18 names in
  // all, in that order.
  Names refreshed = {"parCustomerUnit"};
  refreshed.insert(refreshed.end(), in_distance_unit.begin(), in_distance_unit.end());
  EXPECT_EQ(Refreshed("parDistanceUnit_refresh"), refreshed);
  EXPECT_EQ(host.BuildUnitRelation("parDistanceUnit_relation")->UnitItem()->Name(), "parDistanceUnit");
}

// Relations read nothing from the host; a name that is not a relation of the asked kind
// leaves the object as it was.
TEST(RelationDispatch, WrongKindOrUnknownNameLeavesTheObjectAlone) {
  ddc::test::UntouchableHost host;
  auto dm = ddc::CreateDataModel();
  // The names include the other relation kind, a different capitalisation, a trailing space, a
  // plain variable and an empty name; none of them may match.
  for (const char* name : {"parCustomerUnit_relation", "parDistanceUnit_relation", "parReset_Refresh",
                           "parReset_refresh ", "parReset", "variable_array_val", ""}) {
    auto refresh = std::make_shared<DDRefreshRelation>();
    // same keeps the original pointer, so the check below shows that the call hands back that very
    // object.
    auto same = refresh;
    EXPECT_EQ(dm->ComputeRefreshSpecifier(host, host, name, refresh), same) << name;
    // Both lists are still null, so nothing was filled in part before the name was rejected.
    EXPECT_FALSE(refresh->RefreshItems() || refresh->TriggerItems()) << name;
  }
  for (const char* name : {"parCustomerUnit_refresh", "parDistanceUnit_refresh", "parcustomerunit_relation"}) {
    auto unit = std::make_shared<DDUnitRelation>();
    EXPECT_EQ(dm->ComputeUnitSpecifier(host, host, name, unit), unit) << name;
    EXPECT_FALSE(unit->UnitItem() || unit->Items()) << name;
  }
  // A correct name fills the lists with the same host, so the failures above come from the names
  // and not from the host.
  auto unit = std::make_shared<DDUnitRelation>();
  EXPECT_NO_THROW(dm->ComputeUnitSpecifier(host, host, "parDistanceUnit_relation", unit));
  EXPECT_TRUE(unit->Items());
  auto refresh = std::make_shared<DDRefreshRelation>();
  EXPECT_NO_THROW(dm->ComputeRefreshSpecifier(host, host, "parReset_refresh", refresh));
  EXPECT_TRUE(refresh->RefreshItems());
}

}  // namespace

}  // namespace relations_test
