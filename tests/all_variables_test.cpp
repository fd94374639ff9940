// Every registered variable builds: each has a definition, and its attributes and validity
// compute under different host states without a failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <variant>

#include "ddc/access_codes.h"
#include "reference_host_fixture.h"
#include "variables/catalogue.h"

namespace all_variables_test {

namespace {

using namespace ddc::host;
using namespace ddc::access;
using ddc::variables::Classes;
using ddc::variables::VariableCatalogue;

class AllVariables : public ddc::test::WithReferenceHost {};

TEST_F(AllVariables, EveryNameHasABuilderThatResetsItsClassesOnce) {
  const auto& catalogue = VariableCatalogue();
  // A fixed count of registered variables; adding or removing a variable must update it.
  ASSERT_EQ(catalogue.size(), 321u);
  for (const auto& [name, definition] : catalogue) {
    // Counts the Classes steps, so that each variable's class comes from a single step.
    const auto resets = std::count_if(definition.begin(), definition.end(),
                                      [](const auto& step) { return std::holds_alternative<Classes>(step); });
    EXPECT_EQ(resets, 1) << name;
  }
}

TEST_F(AllVariables, EveryVariableComputesUnderEachHostState) {
  using State = std::map<std::string, DDValue>;
  // Three states: nothing set; an unlocked state with many selectors; and one with odd values,
  // such as a real distance unit, a text level mode and a negative PrintActivate.
  const State states[] = {
      {},
      {{"parOperationCode", kUnlockCode3}, {"PrintActivate", 1}, {"parDistanceUnit", 44}, {"parNoOfDecimals", 4},
       {"parTankShape", 3}, {"parLinearisation", 241}, {"parLevelUllageMode", 2}, {"parDipTableHandling", 3},
       {"parDipTableMode", 242}, {"parSimulation", 2}, {"parCheckDistance", 241}, {"parOperationMode", 1}},
      {{"parOperationCode", kServiceCode1}, {"PrintActivate", -1}, {"parDistanceUnit", 47.0},
       {"parFormatDisplay_ft", 1}, {"parLinearisation", 245}, {"parSimulation", 3}, {"parCheckDistance", 3},
       {"parLevelUllageMode", "text"}},
  };
  for (const auto& state : states) {
    // Values are only set, never cleared, so each state builds on the previous one. The third
    // state still carries parOperationMode 1 and parTankShape 3 from the second.
    for (const auto& [name, value] : state) host.SetValue(name, value);
    for (const auto& [name, definition] : VariableCatalogue()) {
      const std::string variable(name);
      SCOPED_TRACE(variable + " in a state of " + std::to_string(state.size()) + " values");
      // A fresh variable for each name, so attributes of one variable cannot carry into the next.
      auto obj = std::make_shared<DDVariable>();
      EXPECT_NO_THROW(dm->ComputeVarAttrs(host, host, variable, obj));
      // A built variable must have a type with a non-zero kind.
      EXPECT_TRUE(obj->Type() && obj->Type()->Kind()) << "a type";
      EXPECT_NO_THROW(dm->ComputeVarValidity(host, host, variable, obj));
    }
  }
}

}  // namespace

}  // namespace all_variables_test
