// The variable engine: the template every builder follows, the two worked examples, value
// choices, limits, type objects and the lookups conditions make.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "reference_host_fixture.h"
#include "variables/access.h"

namespace variable_engine_test {

namespace {

using namespace ddc::host;
using namespace ddc::variables;
using ddc::test::CountingKernel;

// Adds nothing to the shared reference-host setup; the tests below use its host and data model.
class VariableEngine : public ddc::test::WithReferenceHost {};

TEST_F(VariableEngine, PercentRangeIsAReadOnlyFloatWithItsOwnDisplayFormat) {
  auto v = host.BuildVariable("percent_range");
  EXPECT_EQ(v->Label(), "PERCENT RANGE");
  EXPECT_EQ(v->ClassSet()->SetIndices(), std::vector<std::int32_t>{1});
  EXPECT_TRUE(v->Handling(kHandlingRead));
  EXPECT_FALSE(v->Handling(kHandlingWrite));
  EXPECT_EQ(v->ConstantUnit(), "%");
  const auto& type = *v->Type();
  EXPECT_EQ(type.Kind(), 0);
  EXPECT_FALSE(type.Size());
  ASSERT_TRUE(type.ScalingFactor());
  // The scaling factor stays the integer 1, not the real 1.0.
  EXPECT_TRUE(type.ScalingFactor()->IsInteger());
  EXPECT_EQ(*type.ScalingFactor(), 1);
  EXPECT_EQ(type.ScalingMode(), 0);
  EXPECT_EQ(type.DisplayFormat(), "6.1f");
  EXPECT_EQ(type.EditFormat(), "%G");
  EXPECT_FALSE(type.MinValue(0));
  EXPECT_FALSE(v->Help());

  // The object starts invalid and the call returns false because percent_range has no validity
  // rule, so its Valid flag is left as it was.
  auto obj = std::make_shared<DDVariable>();
  obj->Valid(false);
  EXPECT_FALSE(dm->ComputeVarValidity(host, host, "percent_range", obj)) << "no rule: validity untouched";
}

TEST_F(VariableEngine, MeasuredValueTakesItsDisplayFormatFromTheNumberOfDecimals) {
  struct Case { DDValue decimals; const char* format; };
  // Absent decimals and 0 both give 9.0f, 1 to 4 give their own width, and 7 and -1 match no case
  // and fall to 9.3f; the real 2.0 still matches the case for 2.
  for (const auto& [decimals, format] : std::initializer_list<Case>{{DDValue(), "9.0f"}, {0, "9.0f"}, {1, "9.1f"},
                                                                    {2, "9.2f"}, {3, "9.3f"}, {4, "9.4f"},
                                                                    {7, "9.3f"}, {-1, "9.3f"}, {2.0, "9.2f"}}) {
    host.SetValue("parNoOfDecimals", decimals);
    auto v = host.BuildVariable("parMeasuredValue");
    EXPECT_EQ(v->Type()->DisplayFormat(), format) << format;
    EXPECT_EQ(v->Type()->EditFormat(), "%G");
  }
  auto v = host.BuildVariable("parMeasuredValue");
  // One string carries every language, each text after its |xx| marker.
  EXPECT_EQ(v->Label(),
            "|en|measured value|de|Messwert|fr|Valeur de mesure|es|Messwert|it|Valore di misura|nl|gemeten waarde");
  EXPECT_EQ(v->ClassSet()->SetIndices(), (std::vector<std::int32_t>{1, 9}));
  EXPECT_TRUE(v->Handling(kHandlingRead));
  EXPECT_FALSE(v->Handling(kHandlingWrite));
  EXPECT_EQ(v->Type()->Kind(), 0);
  EXPECT_FALSE(v->ConstantUnit());
  EXPECT_FALSE(v->Type()->MaxValue(0));
}

TEST_F(VariableEngine, FloatAndSignedTypesReplaceTheTypeObjectUnsignedReusesIt) {
  struct Case { Step type; bool reused; };
  // A real or signed step replaces the type object, so the max limit 7 set on the held object is
  // lost; an unsigned step keeps the same object and its limit. All three end with display format
  // %G.
  for (const auto& [step, reused] : {Case{real(), false}, Case{signed_int(2), false}, Case{unsigned_int(2), true}}) {
    DDVariable obj;
    const auto held = obj.Type();
    held->MaxValue(0, 7);
    BuildAttributes(Context(), {step}, obj);
    EXPECT_EQ(obj.Type() == held, reused) << "kind " << *obj.Type()->Kind();
    EXPECT_EQ(obj.Type()->MaxValue(0).has_value(), reused) << "a reused type keeps what it held";
    EXPECT_EQ(obj.Type()->DisplayFormat(), "%G");
  }
}

TEST_F(VariableEngine, LimitsKeepTheirNumberForm) {
  // Unit 45 picks 40 and stays an integer, 44 picks 131.234 as a real, and 0 matches no case and
  // takes the default 1, which also stays an integer.
  const Choice by_unit{"parDistanceUnit", {{45, 40}, {44, 131.234}, {47, 1574.8}, {49, 40000}}, 1};
  struct Case { DDValue unit; bool integer; double value; };
  for (const auto& [unit, integer, value] : std::initializer_list<Case>{
           {45, true, 40}, {44, false, 131.234}, {47, false, 1574.8}, {49, true, 40000}, {0, true, 1}}) {
    host.SetValue("parDistanceUnit", unit);
    // min(0) then min(0.5): only the second, a real, survives at index 0.
    auto v = Build({real(), min(0), min(0.5), max(by_unit)});
    auto max_value = *v->Type()->MaxValue(0);
    EXPECT_EQ(max_value.IsInteger(), integer) << value;
    EXPECT_EQ(max_value, integer ? DDValue(static_cast<std::int64_t>(value)) : DDValue(value));
    EXPECT_TRUE(v->Type()->MinValue(0)->IsReal()) << "a later limit replaces an earlier one";
  }
  // The operation code's own limits come out as integers.
  auto code = host.BuildVariable("parOperationCode")->Type();
  EXPECT_TRUE(code->MinValue(0)->IsInteger());
  EXPECT_TRUE(code->MaxValue(0)->IsInteger());
}

TEST_F(VariableEngine, RecomputingResetsClassesAndHandlingChangedInBetween) {
  auto obj = std::make_shared<DDVariable>();
  obj->Id(NewItemId("parOperationCode", kVariableKind));
  dm->ComputeVarAttrs(host, host, "parOperationCode", obj);
  const auto classes = obj->ClassSet()->SetIndices();
  // Adding class 5, clearing the first class and switching write off means the second compute has
  // to both add and remove to get back to the first result.
  obj->ClassSet()->Item(5, true);
  obj->ClassSet()->Item(classes.front(), false);
  obj->Handling(kHandlingWrite, false);
  dm->ComputeVarAttrs(host, host, "parOperationCode", obj);
  EXPECT_EQ(obj->ClassSet()->SetIndices(), classes);
  EXPECT_TRUE(obj->Handling(kHandlingWrite));
}

TEST_F(VariableEngine, EveryAlternativeAndEveryTermMakesItsOwnLookup) {
  CountingKernel kernel(host);
  const ddc::BuildContext ctx{kernel, host};
  // Five alternatives give five lookups of the same variable, with no sharing between them.
  EXPECT_FALSE(Evaluate(ctx, eq(ddc::names::parOperationCode, {54321, 54320, 300, 210, 220})));
  EXPECT_EQ(kernel.lookups, (std::map<std::string, int>{{"parOperationCode", 5}}));

  kernel.sequence.clear();
  // Service code 3 matches, yet the sequence still shows printing and the four other code checks
  // read afterwards, in declared order.
  host.SetValue("parOperationCode", 54321);
  EXPECT_TRUE(Evaluate(ctx, service_visibility_test())) << "a match does not cut the rest short";
  const std::vector<std::string> service_order{"parOperationCode", "PrintActivate",    "parOperationCode",
                                               "parOperationCode", "parOperationCode", "parOperationCode"};
  EXPECT_EQ(kernel.sequence, service_order) << "service code 3, printing, then the other four codes";

  kernel.lookups.clear();
  // The whole is false, yet both terms are looked up: parTankShape once and parOperationCode three
  // times for unlock_test.
  EXPECT_FALSE(Evaluate(ctx, all_of({eq("parTankShape", {2}), unlock_test()})));
  EXPECT_EQ(kernel.lookups, (std::map<std::string, int>{{"parOperationCode", 3}, {"parTankShape", 1}}));
}

TEST_F(VariableEngine, AValueChoiceReadsItsSelectorOnceAndTakesTheFirstMatch) {
  CountingKernel kernel(host);
  struct Case { int decimals; const char* format; };
  for (const auto& [decimals, format] : {Case{0, "9.0f"}, Case{3, "9.3f"}, Case{4, "9.4f"}, Case{7, "9.3f"}}) {
    host.SetValue("parNoOfDecimals", decimals);
    kernel.lookups.clear();
    auto obj = std::make_shared<DDVariable>();
    // One lookup per build however many cases the choice has: 0, 3 and 4 match their own case and
    // 7 falls back to 9.3f.
    dm->ComputeVarAttrs(kernel, host, "parMeasuredValue", obj);
    EXPECT_EQ(kernel.lookups, (std::map<std::string, int>{{"parNoOfDecimals", 1}})) << decimals;
    EXPECT_EQ(obj->Type()->DisplayFormat(), format) << decimals;
  }
  // Several codes map to the same text; 49 picks mm with a single read of the selector.
  const Choice unit{"parDistanceUnit", {{44, "in"}, {47, "in"}, {45, "mm"}, {49, "mm"}}, ""};
  host.SetValue("parDistanceUnit", 49);
  kernel.lookups.clear();
  auto obj = std::make_shared<DDVariable>();
  BuildAttributes(ddc::BuildContext{kernel, host}, {Unit{unit}}, *obj);
  EXPECT_EQ(obj->ConstantUnit(), "mm");
  EXPECT_EQ(kernel.lookups, (std::map<std::string, int>{{"parDistanceUnit", 1}}));
}

// Names come out in list order, and each entry is checked to be a method id; a null list gives an
// empty vector rather than a failure.
std::vector<std::string> MethodNames(const std::shared_ptr<DDRegistrationList>& list) {
  std::vector<std::string> names;
  if (!list) return names;
  for (const auto& id : *list) {
    EXPECT_EQ(id->Kind(), kMethodKind);
    names.push_back(id->Name());
  }
  return names;
}

TEST_F(VariableEngine, ActionListsRunInTheirDeclaredOrder) {
  const std::vector<std::string> methods = {"post_write_Reset", "GlobalBehavior_InvokeRefreshAfterReset",
                                             "GlobalBehavior_Reseting"};
  // Three post-write methods in a non-alphabetical order, plus one post-edit method.
  auto v = Build({post_write({methods[0], methods[1], methods[2]}), post_edit({"m_CustomerUnit_CopyLocalToDevice"})});
  EXPECT_EQ(MethodNames(v->PostWriteActions()), methods);
  EXPECT_EQ(MethodNames(v->PostEditActions()), std::vector<std::string>{"m_CustomerUnit_CopyLocalToDevice"});
  // No post-read step was given, so that list is absent, not empty.
  EXPECT_FALSE(v->PostReadActions());
}

TEST_F(VariableEngine, ConstantValidityAndHandling) {
  struct Case { Step step; bool valid, read, write; };
  for (const auto& [step, valid, read, write] :
       {Case{never_valid(), false, true, true}, Case{always_valid(), true, true, true},
        Case{read_only(), false, true, false}, Case{write_only(), false, false, true},
        Case{read_write(), false, true, true}}) {
    DDVariable obj;
    obj.Valid(false);
    // Handling starts as the opposite of each expected flag and validity starts false, so a step
    // that leaves a flag alone shows up as a failure.
    obj.Handling(kHandlingRead, !read);
    obj.Handling(kHandlingWrite, !write);
    BuildAttributes(Context(), {step}, obj);
    if (std::holds_alternative<ddc::variables::Validity>(step)) {
      EXPECT_EQ(obj.Valid(), valid);
      // Flipped before the validity-only builder runs, so a correct result must come from that
      // builder and not from the previous call.
      obj.Valid(!valid);
      BuildValidity(Context(), {step}, obj);
      EXPECT_EQ(obj.Valid(), valid) << "the validity builder sets the same";
    } else {
      EXPECT_FALSE(obj.Valid()) << "handling leaves validity alone";
      EXPECT_EQ(obj.Handling(kHandlingRead), read);
      EXPECT_EQ(obj.Handling(kHandlingWrite), write);
    }
  }
}

// A kernel whose one array holds elements with the given indices.
class ArrayKernel : public CountingKernel {
 public:
  ArrayKernel(ddc::refhost::ReferenceHost& host, std::vector<std::int32_t> indices)
      : CountingKernel(host), indices_(std::move(indices)) {}
  std::shared_ptr<DDItemArray> GetArray(const DDItemId& id) override {
    ++arrays[id.Name()];
    auto array = std::make_shared<DDItemArray>();
    array->Id(NewItemId(id.Name(), id.Kind()));
    array->Elements(std::make_shared<DDArrayElementList>());
    for (auto index : indices_) {
      auto element = std::make_shared<DDArrayElement>();
      element->Index(index);
      array->Elements()->Add(element);
    }
    return array;
  }
  std::map<std::string, int> arrays;

 private:
  std::vector<std::int32_t> indices_;
};

TEST_F(VariableEngine, AnIndexTypeOffersTheIndicesOfItsArray) {
  ArrayKernel kernel(host, {0, 86, 44});
  DDVariable obj;
  // An index type of size 2 over variable_array_val, built through the counting kernel.
  BuildAttributes(ddc::BuildContext{kernel, host}, {index_into(2, "variable_array_val")}, obj);
  const auto& type = *obj.Type();
  EXPECT_EQ(type.Kind(), 6);
  EXPECT_EQ(type.Size(), 2);
  ASSERT_TRUE(type.IndexedArray());
  EXPECT_EQ(type.IndexedArray()->Id()->Name(), "variable_array_val");
  // The type fetches its array exactly once.
  EXPECT_EQ(kernel.arrays, (std::map<std::string, int>{{"variable_array_val", 1}}));
  ASSERT_TRUE(type.IndexValues());
  // Index values keep the elements' order, 0, 86, 44, unsorted.
  EXPECT_EQ(std::vector<std::int16_t>(type.IndexValues()->begin(), type.IndexValues()->end()),
            (std::vector<std::int16_t>{0, 86, 44}));
}

TEST_F(VariableEngine, UnitChoiceIsClearedWhenNoCaseMatches) {
  // No default text: an unmatched unit gives an empty one.
  const Step by_unit = unit(Choice{"parDistanceUnit", {{49, "mm"}, {47, "inch"}}, {}});
  host.SetValue("parDistanceUnit", 47);
  EXPECT_EQ(Build({by_unit})->ConstantUnit(), "inch");
  host.SetValue("parDistanceUnit", 45);
  DDVariable obj;
  // A unit left over from before must not survive: 45 matches no case, so the build clears inch to
  // the empty string.
  obj.ConstantUnit("inch");
  BuildAttributes(Context(), {by_unit}, obj);
  EXPECT_EQ(obj.ConstantUnit(), "");
}

}  // namespace

}  // namespace variable_engine_test
