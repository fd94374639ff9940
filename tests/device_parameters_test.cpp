// The device parameters of basic setup, safety, mounting, dip table, linearisation, mapping,
// output, display and communication, as host state -> attributes: limits and units by distance
// unit, selector validity, compound access rules, the locked group and the action lists.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ddc/access_codes.h"
#include "reference_host_fixture.h"
#include "variables/catalogue.h"

namespace device_parameters_test {

namespace {

using namespace ddc::host;
using ddc::access::kUnlockCode1;
using ddc::access::kUnlockCode2;
using Flags = std::vector<std::int32_t>;
using State = std::vector<std::pair<std::string, DDValue>>;

// Builds the trace text for a state as one " name=value" piece per entry. Only integer values
// print a number, so a real or unset value shows as a bare "name=". For example
// {{"parDistanceUnit", 44}} gives " parDistanceUnit=44".
std::string Describe(const State& state) {
  std::string out;
  for (const auto& [name, value] : state) {
    out += " " + name + "=";
    // IsInteger is checked first, so std::get only reads the integer alternative and never throws
    // bad_variant_access for a real or empty value.
    if (value.IsInteger()) out += std::to_string(std::get<std::int64_t>(value.Get()));
  }
  return out;
}

// Every variable of these groups, in registration order.
std::vector<std::string> GroupVariables() {
  std::vector<std::string> names;
  // The five blocks are visited in this fixed order, so their names come out block by block. The
  // unlock test counts 71 names over all five, and the other tests only check whether a name is in
  // a set.
  for (const auto* block : {&ddc::variables::MeasuredValueAndAccess(), &ddc::variables::BasicSetupAndSafety(),
                            &ddc::variables::LinearisationDipTableMapping(),
                            &ddc::variables::OutputDisplayCommunication(),
                            &ddc::variables::OperatingValuesAndIdentification()})
    for (const auto& entry : *block) names.emplace_back(entry.name);
  return names;
}

// Turns an action list into its method names. Each item is also checked to be a method; a
// non-method item fails the test but still adds its name.
std::vector<std::string> MethodNames(const std::shared_ptr<DDRegistrationList>& list) {
  std::vector<std::string> names;
  // A null list means the variable has no such actions, and it gives an empty vector instead of
  // being dereferenced.
  if (!list) return names;
  for (const auto& id : *list) {
    EXPECT_EQ(id->Kind(), kMethodKind) << id->Name();
    names.push_back(id->Name());
  }
  return names;
}

// Both helpers act on the one fixture host, which is not reset between the cases of a loop. Values
// set by one case stay for the next case unless that case sets them again.
class DeviceParameters : public ddc::test::WithReferenceHost {
 protected:
  void Apply(const State& state) {
    // Values are set in the listed order, so a name listed twice keeps its last value.
    for (const auto& [name, value] : state) host.SetValue(name, value);
  }
  // Every variable is expected to be readable; only write handling varies. The class set is
  // compared as the ordered vector from SetIndices, so {1, 9} and {9, 1} differ.
  void ExpectAccess(const std::string& name, const Flags& classes, bool writable) {
    auto v = host.BuildVariable(name);
    EXPECT_EQ(v->ClassSet()->SetIndices(), classes) << name;
    EXPECT_TRUE(v->Handling(kHandlingRead)) << name;
    EXPECT_EQ(v->Handling(kHandlingWrite), writable) << name;
  }
};

// Limits compare as variants, so 40 (integer) and 40.0 (real) differ.
TEST_F(DeviceParameters, LimitsFollowTheDistanceUnitAndKeepTheirNumberForm) {
  struct Case { const char* name; State state; DDValue min; DDValue max; };
  // The same ranges are scaled by the distance unit code. With 44 the range 0..40 becomes
  // 0..131.234 (40 × 3.28085) and -2 becomes -6.562. With 47 it becomes 0..1574.8 (40 × 39.37) and
  // -2 becomes -78.74. With 49 it becomes 0..40000 and -2 becomes -2000. Codes without an entry
  // (0, 3, 99, unset) keep 0..40 for the calibration-style variables. For the offset, level and
  // volume simulation they collapse to 0..0, and the measured distance and dip value fall to 0..1.
  const std::vector<Case> cases = {
      {"parEmptyCalibration", {{"parDistanceUnit", 44}}, 0, 131.234},
      {"parEmptyCalibration", {{"parDistanceUnit", 49}}, 0, 40000},
      {"parEmptyCalibration", {{"parDistanceUnit", 0}}, 0, 40},
      {"parFullCalibration", {{"parDistanceUnit", 47}}, 0, 1574.8},
      {"parLevelWithinSafetyDist", {{"parDistanceUnit", 45}}, 0, 40},
      {"parBlockingDistance", {{"parDistanceUnit", DDValue()}}, 0, 40},
      {"parInputLevelManual", {{"parDistanceUnit", 99}}, 0, 40},
      {"parCylinderVessel", {{"parDistanceUnit", 44}}, 0, 131.234},
      {"parSuppressionDistance", {{"parDistanceUnit", 0}}, 0, 40},
      {"parMeasuredDistanceKRX", {{"parDistanceUnit", 0}}, 0, 1},
      {"parDipValue", {{"parDistanceUnit", 0}}, 0, 1},
      {"parDipValue", {{"parDistanceUnit", 49}}, 0, 40000},
      {"parOffsetOfMeasuredDist", {{"parDistanceUnit", 47}}, -1574.8, 1574.8},
      {"parOffsetOfMeasuredDist", {{"parDistanceUnit", 45}}, -40, 40},
      {"parOffsetOfMeasuredDist", {{"parDistanceUnit", 0}}, 0, 0},
      {"parSimulationValueLevel", {{"parDistanceUnit", 44}}, -6.562, 131.234},
      {"parSimulationValueLevel", {{"parDistanceUnit", 49}}, -2000, 40000},
      {"parSimulationValueLevel", {{"parDistanceUnit", 3}}, 0, 0},
      {"parSimulationValueVolume", {{"parLevelUllageMode", 0}, {"parDistanceUnit", 44}}, -99999, 99999},
      {"parSimulationValueVolume", {{"parLevelUllageMode", 2}, {"parDistanceUnit", 0}}, -99999, 99999},
      {"parSimulationValueVolume", {{"parLevelUllageMode", 3}, {"parDistanceUnit", 44}}, -6.562, 131.234},
      {"parSimulationValueVolume", {{"parLevelUllageMode", 1}, {"parDistanceUnit", 47}}, -78.74, 1574.8},
      {"parSimulationValueVolume", {{"parLevelUllageMode", 1}, {"parDistanceUnit", 45}}, -2, 40},
      {"parSimulationValueVolume", {{"parLevelUllageMode", 7}, {"parDistanceUnit", 0}}, 0, 0},
  };
  for (const auto& c : cases) {
    // Only the listed selectors are overwritten. The volume cases set parLevelUllageMode each
    // time, so an earlier mode cannot leak into them.
    Apply(c.state);
    SCOPED_TRACE(c.name + Describe(c.state));
    // The variable is built again for each case, so its type reflects the distance unit just set
    // and not one cached from an earlier case.
    auto type = host.BuildVariable(c.name)->Type();
    EXPECT_EQ(type->MinValue(0), c.min);
    EXPECT_EQ(type->MaxValue(0), c.max);
  }
}

// For modes 0 and 2 the volume range is the fixed ±99999 seen above, so the computation must not
// read parDistanceUnit at all. Modes 1 and 3 scale by it and must read it.
TEST_F(DeviceParameters, SimulatedVolumeInACustomerUnitDoesNotReadTheDistanceUnit) {
  for (const auto& [mode, reads_unit] : {std::pair{0, false}, {2, false}, {1, true}, {3, true}}) {
    host.SetValue("parLevelUllageMode", mode);
    // A fresh counting kernel per mode, so its lookups hold only the names read by this one
    // attribute computation.
    ddc::test::CountingKernel kernel(host);
    auto v = std::make_shared<DDVariable>();
    // The counting kernel takes the first argument's place, where other tests pass the host
    // itself; the host stays second.
    dm->ComputeVarAttrs(kernel, host, "parSimulationValueVolume", v);
    EXPECT_EQ(kernel.lookups.contains("parDistanceUnit"), reads_unit) << "mode " << mode;
  }
}

TEST_F(DeviceParameters, PipeDiameterIsEnteredInMillimetresOrInches) {
  struct Case { DDValue unit; DDValue min; DDValue max; const char* shown; };
  auto v = std::make_shared<DDVariable>();
  // Codes 45 and 49 give 1..10000 shown as "mm". Codes 44 and 47 give 1/25.4 and 10000/25.4
  // rounded to three places (0.039 and 393.701) shown as "in". Codes 0 and 46 have no entry and
  // pin both limits to 204.425 with an empty unit.
  for (const auto& c : std::initializer_list<Case>{{45, 1, 10000, "mm"},
                                                   {49, 1, 10000, "mm"},
                                                   {44, 0.039, 393.701, "in"},
                                                   {47, 0.039, 393.701, "in"},
                                                   {0, 204.425, 204.425, ""},
                                                   {46, 204.425, 204.425, ""}}) {
    host.SetValue("parDistanceUnit", c.unit);
    SCOPED_TRACE(c.shown);
    // The same object each time: a unit shown before must not survive an unknown distance unit.
    dm->ComputeVarAttrs(host, host, "parTubeDiameter", v);
    EXPECT_EQ(v->Type()->MinValue(0), c.min);
    EXPECT_EQ(v->Type()->MaxValue(0), c.max);
    // The case for 0 follows the case for 47. A unit of "in" left over on the reused object would
    // fail here, because the expected unit is "".
    EXPECT_EQ(v->ConstantUnit(), c.shown);
    EXPECT_EQ(v->Type()->EditFormat(), "9.3f");
    EXPECT_EQ(v->Type()->DisplayFormat(), "9.3f");
  }
}

// Both builders agree; a selector value outside its entries fails every listed value, and the
// rules that exclude values hold for it.
TEST_F(DeviceParameters, SelectorValidity) {
  struct Case { const char* name; const char* selector; DDValue value; bool valid; };
  // parCheckDistance's entries are 0, 1, 2, 3 and 241, as the entry-order test shows. 99 lies
  // outside them, yet parSuppressionDistance stays valid because its rule excludes 2 rather than
  // listing the valid values. In the same way, an unset parCheckDistance keeps
  // parStartMappingRecord valid while 3 makes it invalid. parMaxVolume is valid for 0 and 245 but
  // not for 243 or 4.
  for (const auto& c : std::initializer_list<Case>{
           {"parTubeDiameter", "parTankShape", 2, true},
           {"parTubeDiameter", "parTankShape", 3, true},
           {"parTubeDiameter", "parTankShape", 245, false},
           {"parTubeDiameter", "parTankShape", 0, false},
           {"parTubeDiameter", "parTankShape", DDValue(), false},
           {"parOutputAtError", "parOutputOnAlarm", 253, true},
           {"parOutputAtError", "parOutputOnAlarm", 239, false},
           {"parOutputAtError", "parOutputOnAlarm", 254, false},
           {"parRampInPercentPerMin", "parReactionLostEcho", 2, true},
           {"parRampInPercentPerMin", "parReactionLostEcho", 239, false},
           {"parAutoCorrection", "parTankGauging", 1, true},
           {"parPipeDiameterCorrection", "parTankGauging", 0, false},
           {"parPipeDiameterCorrection", "parTankGauging", 2, false},
           {"parTableNumber", "parLinearisation", 241, true},
           {"parTableNumber", "parLinearisation", 242, true},
           {"parTableNumber", "parLinearisation", 3, true},
           {"parTableNumber", "parLinearisation", 4, false},
           {"parInputLevelManual", "parLinearisation", 241, true},
           {"parInputLevelManual", "parLinearisation", 242, false},
           {"parInputLevelHalfAuto", "parLinearisation", 242, true},
           {"parInputLevelHalfAuto", "parLinearisation", 4, false},
           {"parInputVolume", "parLinearisation", 241, true},
           {"parInputVolume", "parLinearisation", 245, false},
           {"parMaxVolume", "parLinearisation", 0, true},
           {"parMaxVolume", "parLinearisation", 245, true},
           {"parMaxVolume", "parLinearisation", 243, false},
           {"parMaxVolume", "parLinearisation", 4, false},
           {"parCylinderVessel", "parLinearisation", 245, true},
           {"parCylinderVessel", "parLinearisation", 4, false},
           {"parSuppressionDistance", "parCheckDistance", 0, true},
           {"parSuppressionDistance", "parCheckDistance", 1, true},
           {"parSuppressionDistance", "parCheckDistance", 241, true},
           {"parSuppressionDistance", "parCheckDistance", 99, true},
           {"parSuppressionDistance", "parCheckDistance", 2, false},
           {"parStartMappingRecord", "parCheckDistance", 3, false},
           {"parStartMappingRecord", "parCheckDistance", DDValue(), true},
           {"parFixedCurrentValue", "parFixedCurrentOutput", 1, true},
           {"parFixedCurrentValue", "parFixedCurrentOutput", 0, false},
           {"parSimulationValueLevel", "parSimulation", 1, true},
           {"parSimulationValueLevel", "parSimulation", 0, false},
           {"parSimulationValueVolume", "parSimulation", 2, true},
           {"parSimulationValueVolume", "parSimulation", 0, false},
           {"parSimulationValueCurrent", "parSimulation", 3, true},
           {"parSimulationValueCurrent", "parSimulation", 4, false},
           {"parNoOfDecimals", "parFormatDisplay_ft", DDValue(), true},
           {"parNoOfDecimals", "parFormatDisplay_ft", 1, false},
           {"parSeparationCharacter", "parFormatDisplay_ft", 0, true},
           {"parSeparationCharacter", "parFormatDisplay_ft", 2, false}}) {
    // Selectors are not reset between cases. A case changes only its own selector, and earlier
    // selectors keep the values that later variables of other selectors never read.
    host.SetValue(c.selector, c.value);
    SCOPED_TRACE(std::string(c.name) + Describe({{c.selector, c.value}}));
    // Both paths must agree: the host's direct validity query, and the Valid flag of a freshly
    // built variable.
    EXPECT_EQ(host.VariableValidity(c.name), c.valid);
    EXPECT_EQ(host.BuildVariable(c.name)->Valid(), c.valid);
  }
}

// Variables without a selector rule leave validity to the host and read nothing for it.
TEST_F(DeviceParameters, OnlyTheSelectorRulesTouchValidity) {
  // The nineteen variables whose validity depends on a selector; every other group variable must
  // read nothing while its validity is computed.
  const std::set<std::string> ruled = {
      "parNoOfDecimals",        "parTubeDiameter",         "parOutputAtError",         "parRampInPercentPerMin",
      "parAutoCorrection",      "parPipeDiameterCorrection", "parTableNumber",         "parInputLevelHalfAuto",
      "parInputLevelManual",    "parInputVolume",          "parMaxVolume",             "parCylinderVessel",
      "parSuppressionDistance", "parStartMappingRecord",   "parFixedCurrentValue",     "parSimulationValueLevel",
      "parSimulationValueVolume", "parSimulationValueCurrent", "parSeparationCharacter"};
  for (const auto& name : GroupVariables()) {
    ddc::test::CountingKernel kernel(host);
    auto v = std::make_shared<DDVariable>();
    // Starting at false means an untouched variable reports false. A ruled variable may
    // legitimately come out either way, so only the unruled ones are checked for false.
    v->Valid(false);
    const bool valid = dm->ComputeVarValidity(kernel, host, name, v);
    // Any lookup at all counts as reading for validity, so an unruled variable that reads even an
    // unrelated name fails here.
    EXPECT_EQ(!kernel.lookups.empty(), ruled.contains(name)) << name;
    if (!ruled.contains(name)) {
      EXPECT_FALSE(valid) << name;
    }
  }
}

TEST_F(DeviceParameters, CompoundRulesJoinTheSelectorsWithTheCode) {
  struct Case { const char* name; State state; bool writable; Flags classes; };
  // The two shared states differ in parLevelUllageMode (1 against 0), and horizontal also sets
  // parLinearisation to 245. level_du does not set parLinearisation, and its cases come first, so
  // they see the fixture's starting value.
  const State level_du = {{"parLevelUllageMode", 1}, {"parOperationCode", kUnlockCode1}};
  const State horizontal = {{"parLevelUllageMode", 0}, {"parLinearisation", 245}, {"parOperationCode", kUnlockCode1}};
  // Builds the three values a dip rule needs, in the order handling, mode, code.
  const auto dip = [](int handling, int mode, std::int64_t code) {
    return State{{"parDipTableHandling", handling}, {"parDipTableMode", mode}, {"parOperationCode", code}};
  };
  // Locked parameters drop to class {1}, or to {1, 9} for the dip variables, and opened ones move
  // to {2}. parLinearisation ({1, 9}) and parCustomerUnit ({8}) keep their class whether writable
  // or not. For parDipValue, handling 2 or 3 with mode 242, or handling 3 with mode 241, opens it
  // even with code 0. Handling 4 or mode 3 keeps it locked even with kUnlockCode1.
  const std::vector<Case> cases = {
      {"parLinearisation", level_du, false, {1, 9}},
      {"parCustomerUnit", level_du, false, {8}},
      {"parInputVolume", level_du, false, {1}},
      {"parMaxVolume", level_du, false, {1}},
      {"parCylinderVessel", level_du, false, {1}},
      {"parLevelUllageMode", level_du, true, {8}},
      {"parLinearisation", horizontal, true, {1, 9}},
      {"parCustomerUnit", horizontal, true, {8}},
      {"parCylinderVessel", horizontal, true, {2}},
      {"parMaxVolume", horizontal, true, {2}},
      {"parInputVolume", horizontal, false, {1}},
      {"parMaxVolume", {{"parLevelUllageMode", 2}, {"parLinearisation", 243}, {"parOperationCode", kUnlockCode1}},
       true, {2}},
      {"parMaxVolume", {{"parLevelUllageMode", 2}, {"parLinearisation", 4}, {"parOperationCode", kUnlockCode1}},
       false, {1}},
      {"parMaxVolume", {{"parLevelUllageMode", 0}, {"parLinearisation", 0}, {"parOperationCode", 0}}, false, {1}},
      {"parInputVolume", {{"parLevelUllageMode", 2}, {"parLinearisation", 242}, {"parOperationCode", kUnlockCode2}},
       true, {2}},
      {"parInputLevelManual", {{"parLevelUllageMode", 2}, {"parLinearisation", 0}, {"parOperationCode", 0}}, true,
       {2}},
      {"parInputLevelManual", {{"parLevelUllageMode", 0}, {"parLinearisation", 241}, {"parOperationCode", 0}}, false,
       {1}},
      {"parInputLevelManual",
       {{"parLevelUllageMode", 0}, {"parLinearisation", 241}, {"parOperationCode", kUnlockCode1}}, true, {2}},
      {"parInputLevelManual",
       {{"parLevelUllageMode", 3}, {"parLinearisation", 241}, {"parOperationCode", kUnlockCode1}}, false, {1}},
      {"parMeasuredDistanceKRX", dip(3, 241, 0), true, {2}},
      {"parMeasuredDistanceKRX", dip(2, 241, 0), false, {1, 9}},
      {"parMeasuredDistanceKRX", dip(2, 241, kUnlockCode1), true, {2}},
      {"parMeasuredDistanceKRX", dip(3, 242, kUnlockCode1), false, {1, 9}},
      {"parDipValue", dip(2, 242, 0), true, {2}},
      {"parDipValue", dip(3, 242, 0), true, {2}},
      {"parDipValue", dip(3, 241, 0), true, {2}},
      {"parDipValue", dip(2, 241, 0), false, {1, 9}},
      {"parDipValue", dip(2, 241, kUnlockCode1), true, {2}},
      {"parDipValue", dip(4, 242, kUnlockCode1), false, {1, 9}},
      {"parDipValue", dip(3, 3, kUnlockCode1), false, {1, 9}},
  };
  for (const auto& c : cases) {
    Apply(c.state);
    SCOPED_TRACE(c.name + Describe(c.state));
    ExpectAccess(c.name, c.classes, c.writable);
  }
}

// Only the code changes here. parOffsetOfMeasuredDist, parCheckDistance and parSuppressionDistance
// keep fixed classes even when writable. parSerialNumber opens only with kUnlockCode2, not
// kUnlockCode1. parTankShape opens with kUnlockCode1 but not with kServiceCode1, while parLanguage
// and parTableNumber are writable with kServiceCode1 or 0.
TEST_F(DeviceParameters, FixedClassesAndTheSerialNumberFollowTheirOwnCodes) {
  struct Case { const char* name; std::int64_t code; bool writable; Flags classes; };
  for (const auto& c : std::initializer_list<Case>{{"parOffsetOfMeasuredDist", kUnlockCode1, true, {1}},
                                                   {"parOffsetOfMeasuredDist", 0, false, {1}},
                                                   {"parCheckDistance", kUnlockCode1, true, {1, 9}},
                                                   {"parCustTankMap", 0, false, {1, 9}},
                                                   {"parSuppressionDistance", kUnlockCode1, true, {8}},
                                                   {"parSerialNumber", kUnlockCode1, false, {1}},
                                                   {"parSerialNumber", kUnlockCode2, true, {2}},
                                                   {"parTankShape", kUnlockCode1, true, {2}},
                                                   {"parTankShape", ddc::access::kServiceCode1, false, {1}},
                                                   {"parLanguage", ddc::access::kServiceCode1, true, {2}},
                                                   {"parTableNumber", 0, true, {2}}}) {
    // The other selectors keep whatever the fixture or earlier cases left, since only
    // parOperationCode is set.
    host.SetValue("parOperationCode", c.code);
    SCOPED_TRACE(std::string(c.name) + " with code " + std::to_string(c.code));
    ExpectAccess(c.name, c.classes, c.writable);
  }
}

// Without a code and with every selector at its first entry, only the parameters that are
// never locked stay writable; beside it, the states that open a parameter without any code.
TEST_F(DeviceParameters, WithoutACodeOnlyTheNeverLockedParametersAreWritable) {
  const std::set<std::string> never_locked = {"parOperationMode", "parAcknowledgeAlarm", "parDipTableHandling",
                                              "parTableNumber", "parLanguage"};
  // Code 0, with the level, dip mode and dip handling selectors at 0, gives the fully locked
  // baseline.
  Apply({{"parOperationCode", 0}, {"parLevelUllageMode", 0}, {"parDipTableMode", 0}, {"parDipTableHandling", 0}});
  const auto names = GroupVariables();
  // The count covers all five catalogue blocks, including parOperationCode, which the loop then
  // skips.
  EXPECT_EQ(names.size(), 71u);
  for (const auto& name : names) {
    if (name == "parOperationCode") continue;  // the code itself follows the overspill lock
    auto v = host.BuildVariable(name);
    EXPECT_TRUE(v->Handling(kHandlingRead)) << name;
    EXPECT_EQ(v->Handling(kHandlingWrite), never_locked.contains(name)) << name;
    // Parameters that are never locked are expected in class {2}, the same class opened parameters
    // get in the other tests.
    if (never_locked.contains(name)) {
      EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{2}) << name;
    }
  }

  struct Opening { const char* name; State state; };
  for (const auto& [name, state] : std::initializer_list<Opening>{
           {"parInputLevelManual", {{"parLevelUllageMode", 2}}},
           {"parMeasuredDistanceKRX", {{"parDipTableHandling", 3}, {"parDipTableMode", 241}}},
           {"parDipValue", {{"parDipTableMode", 242}, {"parDipTableHandling", 2}}}}) {
    // The three selectors are reset before each opening, so one opening state cannot keep the next
    // parameter writable. The code stays at 0, as set above.
    Apply({{"parLevelUllageMode", 0}, {"parDipTableMode", 0}, {"parDipTableHandling", 0}});
    Apply(state);
    SCOPED_TRACE(name + Describe(state));
    ExpectAccess(name, {2}, true);
  }
}

TEST_F(DeviceParameters, ActionListsInTheOrderTheHostRunsThem) {
  auto reset = host.BuildVariable("parReset");
  // The order is checked, not only the membership.
  EXPECT_EQ(MethodNames(reset->PostWriteActions()),
            (std::vector<std::string>{"post_write_Reset", "GlobalBehavior_InvokeRefreshAfterReset",
                                      "GlobalBehavior_Reseting"}));
  // EXPECT_FALSE on the list pointer requires no list at all, not an empty one.
  EXPECT_FALSE(reset->PostReadActions());
  EXPECT_FALSE(reset->PostEditActions());

  auto unit = host.BuildVariable("parCustomerUnit");
  const std::vector<std::string> copy = {"m_CustomerUnit_CopyLocalToDevice"};
  EXPECT_EQ(MethodNames(unit->PostEditActions()), copy);
  EXPECT_EQ(MethodNames(unit->PostReadActions()), copy);
  // This compares the two list pointers, so equal contents are not enough: edit and read must each
  // have their own list object.
  EXPECT_NE(unit->PostEditActions(), unit->PostReadActions()) << "two lists, not one shared";

  auto mapping = host.BuildVariable("parStartMappingRecord");
  EXPECT_EQ(MethodNames(mapping->PostReadActions()), std::vector<std::string>{"post_read_parStartMappingRecord"});
  EXPECT_FALSE(mapping->PostWriteActions());

  // Every other group variable has none of the three kinds of list.
  for (const auto& name : GroupVariables()) {
    if (name == "parReset" || name == "parCustomerUnit" || name == "parStartMappingRecord") continue;
    auto v = host.BuildVariable(name);
    EXPECT_FALSE(v->PostEditActions() || v->PostReadActions() || v->PostWriteActions()) << name;
  }
}

TEST_F(DeviceParameters, EntriesInTheDevicesOrderWithTheHighestValue) {
  struct Case { const char* name; std::vector<std::int32_t> values; std::int32_t highest; };
  // Entries keep the device's order, not sorted order. For example, parTankShape lists 245 second,
  // yet its highest value is 245, not the last entry 5. Every one of these is kind 4 with size 1.
  for (const auto& c : std::initializer_list<Case>{
           {"parTankShape", {0, 245, 2, 3, 4, 5}, 245},
           {"parDistanceUnit", {45, 44, 49, 47}, 49},
           {"parOutputOnAlarm", {1, 0, 239, 253}, 253},
           {"parReactionLostEcho", {0, 239, 2}, 239},
           {"parDipTableMode", {0, 241, 242, 3, 4, 243}, 243},
           {"parLinearisation", {0, 245, 241, 242, 4, 243}, 245},
           {"parCheckDistance", {0, 1, 2, 3, 241}, 241},
           {"parCustomerUnit", {57, 41, 236, 43, 244, 245, 112, 40, 42, 61, 62, 63, 64, 45, 44, 49,
                                47, 24, 17, 138, 28, 131, 19, 26, 22, 16, 136, 23, 137, 18, 30, 251}, 251}}) {
    auto type = host.BuildVariable(c.name)->Type();
    std::vector<std::int32_t> values;
    for (const auto& [value, entry] : type->EnumValues()) {
      values.push_back(value);
      // No entry of any of these selectors carries help text.
      EXPECT_EQ(entry->Help(), "") << c.name << " " << value;
    }
    EXPECT_EQ(values, c.values) << c.name;
    EXPECT_EQ(type->MaxEnumValue(), c.highest) << c.name;
    EXPECT_EQ(type->Kind(), 4) << c.name;
    EXPECT_EQ(type->Size(), 1) << c.name;
  }
  auto units = host.BuildVariable("parCustomerUnit")->Type();
  // Entry 251 has a description made of the language tag and a single space, not an empty string.
  EXPECT_EQ(units->EnumValue(251)->Description(), "|en| ");
  EXPECT_EQ(units->EnumValue(43)->Description(), "|en|m³");
  EXPECT_EQ(host.BuildVariable("parFormatDisplay_ft")->Type()->EnumValue(1)->Description(), "|en|1/16''");
  EXPECT_EQ(host.BuildVariable("parLanguage")->Type()->EnumValue(2)->Description(), "|en|Français");
}

TEST_F(DeviceParameters, TypesFormatsAndConstantLimits) {
  // An empty optional means the attribute must be absent, not zero; for example
  // parFreeDipTablePoints has no limits and no unit. The format is expected for editing and
  // display alike.
  struct Case {
    const char* name;
    std::int32_t kind;
    std::optional<std::int16_t> size;
    const char* format;  // edit and display alike
    std::optional<DDValue> min;
    std::optional<DDValue> max;
    std::optional<std::string> unit;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"parOutputAtError", 0, {}, "4.2f", 2.4, 22, "|en|mA"},
           {"parRampInPercentPerMin", 0, {}, "10.3f", -99999, 99999, "|en|%/min"},
           {"parDelayTimeOnLostEcho", 3, 2, "4.1u", 0, 4000, "|en|s"},
           {"parFreeDipTablePoints", 3, 1, "2.1u", {}, {}, {}},
           {"parTableNumber", 3, 1, "2.1u", 1, 32, {}},
           {"parInputLevelHalfAuto", 0, {}, "9.3f", {}, {}, {}},
           {"parEchoQuality", 3, 1, "3.1u", {}, {}, "|en|dB"},
           {"parOutputDamping", 0, {}, "5.1f", 0, 255, "|en|s"},
           {"parCommAddress", 2, 1, "2i", 0, 15, {}},
           {"parPreambles", 2, 1, "2i", 4, 20, {}},
           {"parFixedCurrentValue", 0, {}, "5.2f", 3.8, 20.5, "|en|mA"},
           {"parSimulationValueCurrent", 0, {}, "5.2f", 2.4, 22, "|en|mA"},
           {"parCurrentOutput", 0, {}, "5.2f", {}, {}, "|en|mA"},
           {"parBackToHome", 2, 2, "4i", 3, 9999, "|en|s"},
           {"parReset", 3, 2, "5.1u", 0, 65535, {}},
           {"parMeasuredLevel", 0, {}, "6.3f", {}, {}, {}},
           {"parSoftCostodyVersion", 3, 1, "2.1u", 0, 99, {}}}) {
    SCOPED_TRACE(c.name);
    auto v = host.BuildVariable(c.name);
    const auto& type = *v->Type();
    EXPECT_EQ(type.Kind(), c.kind);
    EXPECT_EQ(type.Size(), c.size);
    EXPECT_EQ(type.EditFormat(), c.format);
    EXPECT_EQ(type.DisplayFormat(), c.format);
    EXPECT_EQ(type.MinValue(0), c.min);
    EXPECT_EQ(type.MaxValue(0), c.max);
    EXPECT_EQ(v->ConstantUnit(), c.unit);
  }
  // The three string variables share kind 8 and size 16, and have no display format at all.
  for (const char* name : {"parTagNumber", "parProtSoftVersionString", "parSerialNumber"}) {
    const auto variable = host.BuildVariable(name);
    const auto& type = *variable->Type();
    EXPECT_EQ(type.Kind(), 8) << name;
    EXPECT_EQ(type.Size(), 16) << name;
    EXPECT_FALSE(type.DisplayFormat()) << name;
  }
}

}  // namespace

}  // namespace device_parameters_test
