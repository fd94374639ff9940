// Access levels: each rule on every access code, the unlock parameter under the overspill
// lock, selector validity and compound writability.

#include <gtest/gtest.h>

#include "ddc/access_codes.h"
#include "reference_host_fixture.h"
#include "variables/access.h"

namespace access_test {

namespace {

using namespace ddc::host;
using namespace ddc::variables;
using namespace ddc::access;
using Flags = std::vector<std::int32_t>;

// Tests set values on the reference host, build variables from definitions, and check their class
// sets and handling.
class Access : public ddc::test::WithReferenceHost {
 protected:
  // Reading stays allowed in every state; only the class set and writability change.
  void ExpectAccess(const std::shared_ptr<DDVariable>& v, const Flags& classes, bool writable) {
    EXPECT_EQ(v->ClassSet()->SetIndices(), classes);
    EXPECT_TRUE(v->Handling(kHandlingRead));
    EXPECT_EQ(v->Handling(kHandlingWrite), writable);
  }
};

// What a code opens: ordinary writes, service writes, debug writes, service visibility.
struct Level {
  std::int64_t code;
  int print;
  bool unlocked;
  bool service;
  bool debug;
  bool visible;
};

// Unlock codes 1 to 3 open progressively more. Service codes 1 to 3 only make service parameters
// visible. kUnlockCode1 + 1 checks that a neighbouring value opens nothing. PrintActivate 1 with
// code 0 shows service parameters, while -1 does not.
constexpr Level kLevels[] = {
    {0, 0, false, false, false, false},
    {kUnlockCode1, 0, true, false, false, false},
    {kUnlockCode2, 0, true, true, false, true},
    {kUnlockCode3, 0, true, true, true, true},
    {kServiceCode1, 0, false, false, false, true},
    {kServiceCode2, 0, false, false, false, true},
    {kServiceCode3, 0, false, false, false, true},
    {kUnlockCode1 + 1, 0, false, false, false, false},
    {0, 1, false, false, false, true},
    {0, -1, false, false, false, false},
};

struct Pattern {
  const char* name;
  Definition def;
  // Pointer to the Level flag that decides whether this pattern is open at a given level.
  bool Level::*opens;
  // The class indices expected when open and when locked. The two lists are equal for patterns
  // with a fixed class.
  Flags writable_classes;
  Flags locked_classes;
};

TEST_F(Access, EachRuleFollowsTheCode) {
  // The "fixed class" and "debug index" patterns keep their classes at every level, so only
  // writability changes for them. The other patterns switch to class 2 when open.
  const Pattern patterns[] = {
      {"unlock", {unlock_class(), unlock_handling()}, &Level::unlocked, {2}, {1}},
      {"fixed class", {classes({8}), unlock_handling()}, &Level::unlocked, {8}, {8}},
      {"service write", {service_write_class(), service_write_handling()}, &Level::service, {2}, {1, 9}},
      {"serial number", {serial_number_class(), service_write_handling()}, &Level::service, {2}, {1}},
      {"debug value", {debug_value_class(), debug_handling()}, &Level::debug, {2}, {1, 9}},
      {"debug index", {classes({1}), debug_handling()}, &Level::debug, {1}, {1}},
  };
  for (const auto& level : kLevels) {
    // Both host values are set before any build, so each pattern sees the full state of this
    // level.
    host.SetValue("parOperationCode", level.code);
    host.SetValue("PrintActivate", level.print);
    for (const auto& p : patterns) {
      SCOPED_TRACE(std::string(p.name) + " with code " + std::to_string(level.code) + ", printing " +
                   std::to_string(level.print));
      // Reads the flag the pattern chose. For the debug patterns that is Level::debug, which only
      // kUnlockCode3 sets.
      const bool opens = level.*p.opens;
      ExpectAccess(Build(p.def), opens ? p.writable_classes : p.locked_classes, opens);
    }
    // Visibility is checked through the validity helper and through a built variable, and both
    // must match the level.
    EXPECT_EQ(Validity({service_visible()}), level.visible) << level.code << " printing " << level.print;
    EXPECT_EQ(Build({service_visible()})->Valid(), level.visible) << level.code;
  }
}

TEST_F(Access, TheOverspillLockFreezesOnlyTheUnlockParameter) {
  struct Case { DDValue mode; std::int64_t code; bool locked; };
  // Operation mode 1 locks parOperationCode itself to class 1 with no write, even after unlock
  // code 1. An empty mode, 0 and 2 leave it open. The generic unlock pattern ignores the mode and
  // follows only the code.
  for (const auto& [mode, code, locked] : std::initializer_list<Case>{
           {DDValue(), 0, false}, {0, kUnlockCode1, false}, {1, 0, true}, {1, kUnlockCode1, true}, {2, 0, false}}) {
    host.SetValue("parOperationMode", mode);
    host.SetValue("parOperationCode", code);
    SCOPED_TRACE("code " + std::to_string(code) + (locked ? ", locked" : ""));
    ExpectAccess(host.BuildVariable("parOperationCode"), locked ? Flags{1} : Flags{2}, !locked);
    // Every non-zero code in these cases is kUnlockCode1, so code != 0 stands for unlocked.
    ExpectAccess(Build({unlock_class(), unlock_handling()}), code ? Flags{2} : Flags{1}, code != 0);
  }
}

TEST_F(Access, TheUnlockParameterCannotReachTheFiveDigitServiceCodes) {
  auto v = host.BuildVariable("parOperationCode");
  EXPECT_EQ(v->Label(),
            "|en|unlock parameter|de|Freigabecode|fr|code operation|es|Freigabecode|it|Modo operativo|nl|startcode");
  const auto& type = *v->Type();
  EXPECT_EQ(type.Kind(), 3);
  EXPECT_EQ(type.Size(), 2);
  EXPECT_EQ(type.EditFormat(), "5.1u");
  EXPECT_EQ(type.DisplayFormat(), "5.1u");
  EXPECT_EQ(*type.MinValue(0), DDValue(0));
  // The upper bound lies between 10000 and kServiceCode2, and kServiceCode3 directly follows
  // kServiceCode2. So neither of those codes can be entered, while the unlock codes and service
  // code 1 still fit.
  EXPECT_EQ(*type.MaxValue(0), DDValue(kOperationCodeMax));
  EXPECT_GE(kOperationCodeMax, 10000);
  EXPECT_LT(kOperationCodeMax, kServiceCode2);
  EXPECT_EQ(kServiceCode2 + 1, kServiceCode3);
  for (auto code : {kUnlockCode1, kUnlockCode2, kUnlockCode3, kServiceCode1}) EXPECT_LE(code, kOperationCodeMax);
}

TEST_F(Access, SelectorValidityReadsAnEmptySelectorAsZero) {
  struct Case { const char* selector; DDValue value; Cond rule; bool valid; };
  const Cond decimal = eq("parFormatDisplay_ft", {0});
  const Cond distance_known = not_(eq("parCheckDistance", {2, 3}));
  // An empty parFormatDisplay_ft counts as 0 and meets eq(..., {0}). An empty parCheckDistance
  // counts as 0, which lies outside {2, 3}, so the negated rule holds.
  for (const auto& c : std::initializer_list<Case>{{"parFormatDisplay_ft", DDValue(), decimal, true},
                                                   {"parFormatDisplay_ft", 0, decimal, true},
                                                   {"parFormatDisplay_ft", 1, decimal, false},
                                                   {"parCheckDistance", DDValue(), distance_known, true},
                                                   {"parCheckDistance", 241, distance_known, true},
                                                   {"parCheckDistance", 3, distance_known, false}}) {
    host.SetValue(c.selector, c.value);
    EXPECT_EQ(Validity({valid_if(c.rule)}), c.valid) << c.selector;
    EXPECT_EQ(Build({valid_if(c.rule)})->Valid(), c.valid) << c.selector;
  }
}

TEST_F(Access, CompoundRulesJoinSelectorsWithTheUnlockTest) {
  struct Rule { const char* first; const char* second; Cond writable; Flags locked; };
  // Writable without a code in mode 2. In mode 0 it needs linearisation 241 and an unlock code, as
  // the cases with code 0 and with 242 show.
  const Rule level_manual{
      "parLevelUllageMode", "parLinearisation",
      any_of({eq("parLevelUllageMode", {2}),
              unlocked_and({eq("parLevelUllageMode", {0}), eq("parLinearisation", {241})})}),
      {1}};
  // Handling 3 with mode 241 opens without a code, while handling 2 with mode 241 needs an unlock,
  // checked with kUnlockCode2. When locked, it keeps classes 1 and 9.
  const Rule dip_distance{
      "parDipTableHandling", "parDipTableMode",
      any_of({all_of({eq("parDipTableHandling", {3}), eq("parDipTableMode", {241})}),
              unlocked_and({eq("parDipTableHandling", {2}), eq("parDipTableMode", {241})})}),
      {1, 9}};
  struct Case { const Rule& rule; int first; int second; std::int64_t code; bool opens; };
  for (const auto& c : std::initializer_list<Case>{{level_manual, 2, 0, 0, true},
                                                   {level_manual, 0, 241, 0, false},
                                                   {level_manual, 0, 241, kUnlockCode1, true},
                                                   {level_manual, 0, 242, kUnlockCode1, false},
                                                   {dip_distance, 3, 241, 0, true},
                                                   {dip_distance, 2, 241, 0, false},
                                                   {dip_distance, 2, 241, kUnlockCode2, true},
                                                   {dip_distance, 2, 242, kUnlockCode2, false}}) {
    host.SetValue(c.rule.first, c.first);
    host.SetValue(c.rule.second, c.second);
    host.SetValue("parOperationCode", c.code);
    SCOPED_TRACE(std::string(c.rule.first) + " " + std::to_string(c.first) + ", " + c.rule.second + " " +
                 std::to_string(c.second) + ", code " + std::to_string(c.code));
    const auto& r = c.rule;
    // One condition drives both the class step and the write handling, so class 2 appears exactly
    // when writing opens.
    ExpectAccess(Build({writable_class(r.writable, r.locked), writable_if(r.writable)}), c.opens ? Flags{2} : r.locked,
                 c.opens);
  }
}

}  // namespace

}  // namespace access_test
