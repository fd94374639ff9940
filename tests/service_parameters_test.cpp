// The service parameters: visibility and writability on every access level, the attributes of
// the service template, and units and limits that follow the distance unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "ddc/access_codes.h"
#include "reference_host_fixture.h"
#include "variables/catalogue.h"

namespace service_parameters_test {

namespace {

using namespace ddc::host;
using namespace ddc::access;
using Flags = std::vector<std::int32_t>;

// 45 parameters whose write access follows the service level; parDaaRdWrValue and the two index
// parameters are handled apart in AccessFollowsTheCodeOnEveryParameter.
const std::set<std::string> kServiceWritable = {
    "parDeviceName", "parOrderCode", "parMamFilterLength", "parMamFilterBorder", "parLowPassFilter",
    "parHystereseWidth", "parEchoLostRampUp", "parEchoLostRampDown", "parHKStatistik", "parFilterBreite",
    "parNumberOfEnvelopeAverage", "parAverage", "parMappingAdder", "parMappingWidth", "parMappingAverage",
    "parFactoryTdt", "parFacAdder", "parFACWidth", "parEdgeDetectionMode", "parEdgeParameter", "parFirstEchoFactor",
    "parFefThreshold", "parFefNearFactor", "parFefDistanceNear", "parFefDistanceFar", "parFefEdge",
    "parDishBottomDet", "parAmplLevelBottomDet", "parMinLevelBottomDet", "parHfModul", "parZeroDistance",
    "parAntennaType", "parInactiveLength", "parTotalLength", "parDefaultIkValue", "parAutomaticGainStatic",
    "parGainValueManual", "parAutomaticGainVariable", "parStartDistGainVariable", "parEndDistGainVariable",
    "parPlausibilityFunction", "parMaxDeltaPlausibilityFu", "parUpperAreaPlausibilityFu", "parDAAdjust4mA",
    "parDAAdjust20mA"};

class ServiceParameters : public ddc::test::WithReferenceHost {
 protected:
  // Keeps catalogue order, so the 87 names are always checked in the same sequence.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : ddc::variables::ServiceParameters()) names.emplace_back(entry.name);
    return names;
  }
  // Both values feed the access level: in the table below, printing 1 makes parameters visible
  // even with code 0, while printing -1 does not.
  void SetAccess(std::int64_t code, int printing) {
    host.SetValue("parOperationCode", code);
    host.SetValue("PrintActivate", printing);
  }
};

TEST_F(ServiceParameters, AccessFollowsTheCodeOnEveryParameter) {
  struct Level { std::int64_t code; int printing; bool visible; bool service; bool debug; };
  // Only kUnlockCode2 and kUnlockCode3 give service write access, and only kUnlockCode3 gives
  // debug access; the three service codes make parameters visible without making them writable.
  const Level levels[] = {
      {0, 0, false, false, false},           {kUnlockCode1, 0, false, false, false},
      {kUnlockCode2, 0, true, true, false},  {kUnlockCode3, 0, true, true, true},
      {kServiceCode1, 0, true, false, false}, {kServiceCode2, 0, true, false, false},
      {kServiceCode3, 0, true, false, false}, {0, 1, true, false, false},
      {kUnlockCode1, 1, true, false, false}, {0, -1, false, false, false},
  };
  const auto names = Names();
  ASSERT_EQ(names.size(), 87u);
  for (const auto& level : levels) {
    SetAccess(level.code, level.printing);
    for (const auto& name : names) {
      SCOPED_TRACE(name + " with code " + std::to_string(level.code) + ", printing " + std::to_string(level.printing));
      // The default for a parameter is read-only with classes {1, 9}; the branches below change
      // this only for the writable ones.
      Flags classes = {1, 9};
      bool writable = false;
      if (kServiceWritable.count(name) || name == "parDaaRdWrValue") {
        writable = name == "parDaaRdWrValue" ? level.debug : level.service;
        // A service parameter moves to class {2} only on a level where it is writable; otherwise
        // it keeps {1, 9}.
        if (writable) classes = {2};
      } else if (name == "parDaaIndex1" || name == "parDaaIndex2") {
        writable = level.debug;
        classes = {1};
      }
      auto v = host.BuildVariable(name);
      EXPECT_EQ(v->Valid(), level.visible);
      // Validity must agree between the built variable and the host's own query.
      EXPECT_EQ(host.VariableValidity(name), level.visible);
      EXPECT_EQ(v->ClassSet()->SetIndices(), classes);
      // Read handling stays on even when the parameter is hidden.
      EXPECT_TRUE(v->Handling(kHandlingRead));
      EXPECT_EQ(v->Handling(kHandlingWrite), writable);
    }
  }
}

TEST_F(ServiceParameters, EveryParameterFollowsTheTemplate) {
  // kUnlockCode3 is the level that makes every parameter visible and writable, so all attribute
  // paths run.
  SetAccess(kUnlockCode3, 0);
  const std::set<std::string> read = {"parOperationCode", "PrintActivate", "parDistanceUnit"};
  for (const auto& name : Names()) {
    SCOPED_TRACE(name);
    ddc::test::CountingKernel kernel(host);
    auto v = std::make_shared<DDVariable>();
    dm->ComputeVarAttrs(kernel, host, name, v);
    // lookups maps each variable read to a count; any read outside these three access and unit
    // inputs fails the test.
    for (const auto& [variable, count] : kernel.lookups) EXPECT_TRUE(read.count(variable)) << variable;
    // rfind at 0 tests that the label starts with "|en|"; find from 4 finds no second language tag
    // after it.
    EXPECT_EQ(v->Label()->rfind("|en|", 0), 0u);
    EXPECT_EQ(v->Label()->find('|', 4), std::string::npos) << "English only";
    EXPECT_FALSE(v->Help());
    const auto& type = *v->Type();
    EXPECT_EQ(type.DisplayFormat(), type.EditFormat());
    std::vector<std::int32_t> values;
    for (const auto& [value, entry] : type.EnumValues()) {
      values.push_back(value);
      EXPECT_EQ(entry->Help(), "") << value;
    }
    // EnumValues yields its values in this order, and they must come out ascending.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    // For type kind 4, MaxEnumValue must equal the largest value, which after the sort check is
    // the last one.
    if (type.Kind() == 4) {
      EXPECT_EQ(type.MaxEnumValue(), values.back());
    }
  }
}

TEST_F(ServiceParameters, TypesFormatsAndTexts) {
  // size is nullopt for the kind 0 entries; a null unit means the variable has no constant unit.
  struct Case { const char* name; std::int32_t kind; std::optional<std::int16_t> size; const char* format; const char* unit; };
  for (const auto& c : std::initializer_list<Case>{
           {"parCurrentAmplitude", 2, 1, "3i", "|en|dB"},
           {"parCurrentFirstEchoFactor", 0, std::nullopt, "5.2f", "|en|dB"},
           {"parLowPassFilter", 0, std::nullopt, "5.1f", "|en|s"},
           {"parModuleFrequency", 0, std::nullopt, "8.1f", "|en|MHz"},
           {"parCalculatedCycleTime", 3, 2, "%G", "|en|ms"},
           {"parElectronicTemperature", 0, std::nullopt, "5.1f", "|en|°C"},
           {"parTriggerFailCounter", 3, 4, "%G", nullptr},
           {"parCurrentMicroFactor", 0, std::nullopt, "9.5f", nullptr},
           {"parGainValueManual", 3, 1, "1.1u", nullptr},
       }) {
    SCOPED_TRACE(c.name);
    auto v = host.BuildVariable(c.name);
    EXPECT_EQ(v->Type()->Kind(), c.kind);
    EXPECT_EQ(v->Type()->Size(), c.size);
    EXPECT_EQ(v->Type()->DisplayFormat(), c.format);
    EXPECT_EQ(v->ConstantUnit(), c.unit ? std::optional<std::string>(c.unit) : std::nullopt);
  }
  // Kind 8 types carry their length in Size (16, 16 and 32 here) and have no display format.
  for (const auto& [name, size] : {std::pair{"parDeviceName", 16}, {"parOrderCode", 16}, {"parDisplayVersion", 32}}) {
    auto type = host.BuildVariable(name)->Type();
    EXPECT_EQ(type->Kind(), 8) << name;
    EXPECT_EQ(type->Size(), size) << name;
    EXPECT_FALSE(type->DisplayFormat()) << name;
  }
  auto reset = host.BuildVariable("parFactoryTdt")->Type();
  ASSERT_EQ(reset->EnumValues().size(), 3u);
  // Enumeration descriptions carry several languages, unlike the English-only labels checked in
  // EveryParameterFollowsTheTemplate.
  EXPECT_EQ(reset->EnumValue(0)->Description(), "|en|off|de|aus|fr|inactif|es|desconectado|it|disattivato|nl|uit");
  EXPECT_EQ(reset->EnumValue(1)->Description(), "|en|on|de|an|fr|actif|es|conectado|it|attivato|nl|aan");
  EXPECT_EQ(reset->EnumValue(2)->Description(), "|en|reset|de|löschen|fr|reset|es|borrar|it|reset|nl|reset");
  EXPECT_EQ(host.BuildVariable("parHfModul")->Type()->EnumValue(3)->Description(), "|en|µP III.2");
  auto debug = host.BuildVariable("parDaaRdWrValue")->Type();
  // Limits are reals here, while parDefaultIkValue below has integer limits of ±127.
  EXPECT_EQ(*debug->MinValue(0), DDValue(-10000000.0));
  EXPECT_EQ(*debug->MaxValue(0), DDValue(10000000.0));
  auto ic = host.BuildVariable("parDefaultIkValue")->Type();
  EXPECT_EQ(*ic->MinValue(0), DDValue(-127));
  EXPECT_EQ(*ic->MaxValue(0), DDValue(127));
}

TEST_F(ServiceParameters, HystereseWidthAsWorkedThrough) {
  SetAccess(kUnlockCode2, 0);
  // Unit 44 is one of the imperial codes, so the limit is 39.37 in, which is 1000 mm / 25.4,
  // written as a real.
  host.SetValue("parDistanceUnit", 44);
  auto v = host.BuildVariable("parHystereseWidth");
  EXPECT_TRUE(v->Valid());
  EXPECT_EQ(v->Label(), "|en|hysterese width");
  EXPECT_EQ(v->ClassSet()->SetIndices(), Flags{2});
  EXPECT_TRUE(v->Handling(kHandlingRead) && v->Handling(kHandlingWrite));
  const auto& type = *v->Type();
  EXPECT_EQ(type.Kind(), 0);
  EXPECT_EQ(type.ScalingFactor(), DDValue(1));
  EXPECT_EQ(type.ScalingMode(), 0);
  EXPECT_EQ(type.EditFormat(), "8.3f");
  EXPECT_EQ(type.DisplayFormat(), "8.3f");
  EXPECT_EQ(*type.MinValue(0), DDValue(0.0));
  EXPECT_EQ(*type.MaxValue(0), DDValue(39.37));
  EXPECT_EQ(v->ConstantUnit(), "in");

  // Code 0 hides the parameter and takes write access away, and unit 45 is metric, so the same
  // limit becomes the integer 1000 mm.
  SetAccess(0, 0);
  host.SetValue("parDistanceUnit", 45);
  v = host.BuildVariable("parHystereseWidth");
  EXPECT_FALSE(v->Valid());
  EXPECT_FALSE(host.VariableValidity("parHystereseWidth"));
  EXPECT_EQ(v->ClassSet()->SetIndices(), (Flags{1, 9}));
  EXPECT_TRUE(v->Handling(kHandlingRead));
  EXPECT_FALSE(v->Handling(kHandlingWrite));
  EXPECT_EQ(*v->Type()->MinValue(0), DDValue(0));
  EXPECT_EQ(*v->Type()->MaxValue(0), DDValue(1000));
  EXPECT_EQ(v->ConstantUnit(), "mm");
}

// Units and limits by distance unit: metric ones are integers, imperial ones reals; a distance
// unit the device does not offer (or none yet) counts as metric.
TEST_F(ServiceParameters, DistanceUnitPicksUnitAndLimits) {
  // Each imperial limit is the metric one divided by 25.4: 1000 → 39.37, 5000 → 196.85 and 40000 →
  // 1574.8; metric limits are integers and imperial ones reals.
  struct Range { DDValue metric_min, metric_max, imperial_min, imperial_max; };
  const Range range40m{0, 40000, 0.0, 1574.8}, range5m{0, 5000, 0.0, 196.85}, span5m{-5000, 5000, -196.85, 196.85},
      range1m{0, 1000, 0.0, 39.37};
  // speed appends "/s" to the unit; an empty range means the parameter has no limits at all.
  struct Case { const char* name; bool speed; std::optional<Range> range; };
  const Case cases[] = {
      {"parUnfilteredDistance", false, {}},       {"parHystereseWidth", false, range1m},
      {"parEchoLostRampUp", true, range40m},      {"parEchoLostRampDown", true, range40m},
      {"parUnfilteredDistanceRaw", false, {}},    {"parUnfilteredDistanceFine", false, {}},
      {"parUnfilteredDistancePhase", false, {}},  {"parFefDistanceNear", false, range40m},
      {"parFefDistanceFar", false, range40m},     {"parMinLevelBottomDet", false, range40m},
      {"parLevelSpeed", true, {}},                {"parZeroDistance", false, range5m},
      {"parInactiveLength", false, span5m},       {"parTotalLength", false, span5m},
      {"parPositionOfReferencePulse", false, {}}, {"parCalculatedPipeDiameter", false, {}},
      {"parIKSaveBegin", false, {}},              {"parIKSaveEnd", false, {}},
      {"parCurrentIkValue", false, {}},           {"parUsedIkValue", false, {}},
      {"parStartDistGainVariable", false, range40m}, {"parEndDistGainVariable", false, range40m},
      {"parTVGStart", false, {}},                 {"parMaxDeltaPlausibilityFu", false, range5m},
      {"parUpperAreaPlausibilityFu", false, range5m},
  };
  struct Unit { DDValue code; bool imperial; };
  // Codes 44 and 47 are imperial, while 45, 49, 46, 0 and an empty value must all give the metric
  // units and limits.
  for (const auto& [code, imperial] : std::initializer_list<Unit>{
           {45, false}, {49, false}, {44, true}, {47, true}, {DDValue(), false}, {46, false}, {0, false}}) {
    host.SetValue("parDistanceUnit", code);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (imperial ? " imperial" : " metric"));
      auto v = host.BuildVariable(c.name);
      EXPECT_EQ(v->ConstantUnit(), std::string(imperial ? "in" : "mm") + (c.speed ? "/s" : ""));
      const auto& type = *v->Type();
      if (!c.range) {
        EXPECT_FALSE(type.MinValue(0));
        EXPECT_FALSE(type.MaxValue(0));
        continue;
      }
      EXPECT_EQ(*type.MinValue(0), imperial ? c.range->imperial_min : c.range->metric_min);
      EXPECT_EQ(*type.MaxValue(0), imperial ? c.range->imperial_max : c.range->metric_max);
      // The type of the limit must match the unit: a real value for imperial units and an integer
      // for metric ones.
      EXPECT_EQ(type.MaxValue(0)->IsReal(), imperial);
    }
  }
  // The second pass checks the reverse: only the parameters listed in cases read parDistanceUnit.
  for (const auto& name : Names()) {
    const bool depends = std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) { return name == c.name; });
    ddc::test::CountingKernel kernel(host);
    auto v = std::make_shared<DDVariable>();
    dm->ComputeVarAttrs(kernel, host, name, v);
    // count on the lookups map only tells whether parDistanceUnit was read, not how often, so this
    // compares reading it with the case list.
    EXPECT_EQ(kernel.lookups.count("parDistanceUnit") == 1, depends) << name;
  }
}

}  // namespace

}  // namespace service_parameters_test
