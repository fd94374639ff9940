// What the component does with odd host answers: objects the host answers with nothing, and the
// values it compares.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "ddc/component.h"
#include "ddc/host/host.h"
#include "frame/build_context.h"
#include "reference_host_fixture.h"
#include "variables/engine.h"

namespace host_boundary_test {

namespace {

using namespace ddc::host;
using ddc::IDDDataModel;

// A kernel whose variable answers come from the test; every other lookup answers nothing.
class ScriptedKernel : public IDDKernel {
 public:
  // By default every variable lookup answers nothing, and each test replaces only this one.
  std::function<std::shared_ptr<DDVariable>(const DDItemId&)> variable = [](const DDItemId&) { return nullptr; };

  std::shared_ptr<DDVariable> GetVariable(const DDItemId& id) override { return variable(id); }
  std::shared_ptr<DDItemArray> GetArray(const DDItemId&) override { return nullptr; }
  std::shared_ptr<DDCollection> GetCollection(const DDItemId&) override { return nullptr; }
  std::shared_ptr<DDMethod> GetMethod(const DDItemId&) override { return nullptr; }
  // Array elements and collection members also answer nothing, whatever the index.
  std::shared_ptr<DDItem> GetArrayElement(const DDItemArray&, const DDValue&) override { return nullptr; }
  std::shared_ptr<DDItem> GetCollectionMember(const DDCollection&, const DDValue&) override { return nullptr; }
};

class HostBoundary : public ddc::test::WithReferenceHost {
 protected:
  // The HostError message of building name with the kernel, or "" when the build succeeds.
  std::string FailureOf(IDDKernel& kernel, const std::string& name) {
    // A new variable carrying the id of `name`, which ComputeVarAttrs fills from what the kernel
    // answers.
    auto obj = std::make_shared<DDVariable>();
    obj->Id(NewItemId(name, kVariableKind));
    try {
      dm->ComputeVarAttrs(kernel, host, name, obj);
    } catch (const HostError& error) {
      return error.what();
    }
    return "";
  }
  // write_protect_code as the reference host builds it, then changed by the test.
  std::function<std::shared_ptr<DDVariable>(const DDItemId&)> TableThen(std::function<void(DDVariable&)> change) {
    // The change is applied to a copy on every lookup, so each lookup answers with the reference
    // table changed in the same way.
    return [this, change](const DDItemId& id) {
      // A copy, type included: the reference host keeps what it built.
      auto table = std::make_shared<DDVariable>(*host.GetVariable(id));
      table->Type(std::make_shared<DDVarType>(*table->Type()));
      change(*table);
      return table;
    };
  }
};

TEST_F(HostBoundary, AnswersOfNothingFailTheBuildNamingWhatWasAskedFor) {
  ScriptedKernel nothing;
  struct Case { const char* variable; const char* message; };
  // Each message names the variable that was asked for during the build, which can differ from the
  // one being built: building parOperationCode asks for parOperationMode.
  for (const auto& c : {Case{"parOperationCode", "the host answered nothing for variable parOperationMode"},
                        Case{"parMeasuredValue", "the host answered nothing for variable parNoOfDecimals"},
                        Case{"write_protect", "the host answered nothing for variable write_protect_code"}})
    EXPECT_EQ(FailureOf(nothing, c.variable), c.message);

  ScriptedKernel without_type;
  without_type.variable = TableThen([](DDVariable& table) { table.Type(nullptr); });
  EXPECT_EQ(FailureOf(without_type, "write_protect"), "the host answered nothing for the type of write_protect_code");

  ScriptedKernel entry_of_nothing;
  // Entry 0 of the enumeration is replaced with nothing, and the message names that entry by its
  // index.
  entry_of_nothing.variable = TableThen([](DDVariable& table) { table.Type()->EnumValue(0, nullptr); });
  EXPECT_EQ(FailureOf(entry_of_nothing, "write_protect"), "the host answered nothing for entry 0 of write_protect_code");
}

TEST_F(HostBoundary, ObjectsOfNothingFailTheCallNamingTheItem) {
  std::shared_ptr<DDVariable> none;
  EXPECT_THROW(dm->ComputeVarValidity(host, host, "parTubeDiameter", none), HostError);
  EXPECT_THROW(dm->ComputeVarValidity(host, host, "no_such_variable", none), HostError);
  EXPECT_THROW(dm->ComputeVarAttrs(host, host, "parOperationCode", none), HostError);
  // For a name the data model does not know, no builder runs, so the object of nothing is never
  // touched and the call returns nullptr. ComputeVarValidity above throws for such a name all the
  // same.
  EXPECT_EQ(dm->ComputeVarAttrs(host, host, "no_such_variable", none), nullptr) << "no builder runs";
  std::shared_ptr<DDMethod> no_method;
  EXPECT_THROW(dm->ComputeMethodValidity(host, host, "post_write_Reset", no_method), HostError);
  std::shared_ptr<DDItemArray> no_array;
  EXPECT_THROW(dm->ComputeArrayAttrs(host, host, "hart_var", no_array), HostError);
  std::shared_ptr<DDCollection> no_collection;
  EXPECT_THROW(dm->ComputeCollectionAttrs(host, host, "DTMData", no_collection), HostError);
  std::shared_ptr<DDRefreshRelation> no_refresh;
  EXPECT_THROW(dm->ComputeRefreshSpecifier(host, host, "parReset_refresh", no_refresh), HostError);
  std::shared_ptr<DDUnitRelation> no_unit;
  EXPECT_THROW(dm->ComputeUnitSpecifier(host, host, "parDistanceUnit_relation", no_unit), HostError);

  // The object exists but carries no type, and the failure must name the variable.
  auto without_type = std::make_shared<DDVariable>();
  without_type->Id(NewItemId("parOperationCode", kVariableKind));
  without_type->Type(nullptr);
  try {
    dm->ComputeVarAttrs(host, host, "parOperationCode", without_type);
    ADD_FAILURE() << "a variable without a type object was built";
  } catch (const HostError& error) {
    EXPECT_STREQ(error.what(), "the host answered nothing for the type of parOperationCode");
  }

  ScriptedKernel nothing;
  DDVariable index;
  // Building an index into variable_array_val asks the kernel for an item, and an answer of
  // nothing fails the build.
  EXPECT_THROW(ddc::variables::BuildAttributes(ddc::BuildContext{nothing, host},
                                               {ddc::variables::index_into(2, "variable_array_val")}, index),
               HostError);
}

TEST(HostValue, ComparesWithIntegerConstantsExactly) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case { DDValue value; std::int64_t constant; bool equal; bool greater; };
  // Each case gives the expected results of == and >. Integers compare as integers: kMax and kMax
  // - 1 would be the same as doubles, and 9007199254740993 (2^53 + 1) has no double of its own.
  // Doubles compare exactly against the integer, so 9007199254740992.0 is below 2^53 + 1. NaN is
  // neither equal nor greater. Strings count only as plain numbers, "1e3" among them: spaces, hex,
  // a plus sign, inf, nan and empty text compare with nothing.
  for (const auto& c : std::initializer_list<Case>{
           {DDValue(), 0, true, false},
           {DDValue(-1), 0, false, false},
           {DDValue(kMax), kMax - 1, false, true},          // no round trip through double
           {DDValue(kMax - 1), kMax, false, false},
           {DDValue(9007199254740993), 9007199254740992, false, true},
           {DDValue(9007199254740992.0), 9007199254740993, false, false},
           {DDValue(2.5), 2, false, true},
           {DDValue(-2.5), -2, false, false},
           {DDValue(3.0), 3, true, false},
           {DDValue(1e300), kMax, false, true},
           {DDValue(std::numeric_limits<double>::quiet_NaN()), 0, false, false},
           {DDValue("100"), 100, true, false},
           {DDValue("-3"), -3, true, false},
           {DDValue("2.5"), 2, false, true},
           {DDValue("1e3"), 1000, true, false},
           {DDValue("9223372036854775807"), kMax, true, false},
           {DDValue(" 100"), 100, false, false},            // not a plain number: compares with nothing
           {DDValue("100 "), 100, false, false},
           {DDValue("0x1"), 1, false, false},
           {DDValue("+5"), 5, false, false},
           {DDValue("inf"), 0, false, false},
           {DDValue("nan"), 0, false, false},
           {DDValue(""), 0, false, false},
           {DDValue("abc"), 0, false, false}}) {
    // The held value is printed, so a failing case shows what was compared.
    EXPECT_EQ(c.value == c.constant, c.equal) << testing::PrintToString(c.value.Get()) << " == " << c.constant;
    EXPECT_EQ(c.value > c.constant, c.greater) << testing::PrintToString(c.value.Get()) << " > " << c.constant;
  }
}

TEST(HostValue, BooleanTrueIsMinusOne) {
  // true is held as an integer, so it compares as -1 both with another DDValue and with an integer
  // constant.
  EXPECT_TRUE(DDValue(true).IsInteger());
  EXPECT_EQ(DDValue(true), DDValue(-1));
  EXPECT_EQ(DDValue(false), DDValue(0));
  EXPECT_TRUE(DDValue(true) == -1);
}

}  // namespace

}  // namespace host_boundary_test
