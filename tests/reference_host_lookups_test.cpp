// What the reference host builds for the component's lookups and its own callers: each item
// once, kept with the values its build read (its lookups' included) until one of them changes or
// a layer of values comes or goes; an item whose build read no value, once for the host's life.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ddc/access_codes.h"
#include "ddc/component.h"
#include "host/reference_host.h"

namespace reference_host_lookups_test {

namespace {

using namespace ddc::host;
using ddc::refhost::ReferenceHost;

// The component, counting the variables it is asked to compute.
class CountingDataModel final : public ddc::IDDDataModel {
 public:
  // Counts by name only the calls to ComputeVarAttrs and ComputeArrayAttrs. Every other call is
  // passed on without counting.
  std::map<std::string, int> computed;

  // The count goes up before the call is forwarded, so a build that throws is still counted.
  Obj<DDVariable> ComputeVarAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDVariable>& obj) override {
    ++computed[name];
    return inner_->ComputeVarAttrs(k, m, name, obj);
  }
  Obj<DDItemArray> ComputeArrayAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDItemArray>& obj) override {
    ++computed[name];
    return inner_->ComputeArrayAttrs(k, m, name, obj);
  }
  // Forwards to the real component unchanged. These kinds take no part in the counts the tests
  // check.
  Obj<DDCommand> ComputeCmdAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDCommand>& obj) override {
    return inner_->ComputeCmdAttrs(k, m, name, obj);
  }
  Obj<DDCollection> ComputeCollectionAttrs(Kernel& k, Model& m, const std::string& name,
                                           Obj<DDCollection>& obj) override {
    return inner_->ComputeCollectionAttrs(k, m, name, obj);
  }
  Obj<DDItem> ComputeEditDisplayAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDItem>& obj) override {
    return inner_->ComputeEditDisplayAttrs(k, m, name, obj);
  }
  Obj<DDMenu> ComputeMenuAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDMenu>& obj) override {
    return inner_->ComputeMenuAttrs(k, m, name, obj);
  }
  Obj<DDMethod> ComputeMethodAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDMethod>& obj) override {
    return inner_->ComputeMethodAttrs(k, m, name, obj);
  }
  bool ComputeMethodValidity(Kernel& k, Model& m, const std::string& name, Obj<DDMethod>& obj) override {
    return inner_->ComputeMethodValidity(k, m, name, obj);
  }
  Obj<DDRefreshRelation> ComputeRefreshSpecifier(Kernel& k, Model& m, const std::string& name,
                                                 Obj<DDRefreshRelation>& obj) override {
    return inner_->ComputeRefreshSpecifier(k, m, name, obj);
  }
  Obj<DDUnitRelation> ComputeUnitSpecifier(Kernel& k, Model& m, const std::string& name,
                                           Obj<DDUnitRelation>& obj) override {
    return inner_->ComputeUnitSpecifier(k, m, name, obj);
  }
  Obj<DDVariable> ComputeVarType(Kernel& k, Model& m, const std::string& name, Obj<DDVariable>& obj) override {
    return inner_->ComputeVarType(k, m, name, obj);
  }
  bool ComputeVarValidity(Kernel& k, Model& m, const std::string& name, Obj<DDVariable>& obj) override {
    return inner_->ComputeVarValidity(k, m, name, obj);
  }
  Obj<DDItem> ComputeWriteAsOneSpecifier(Kernel& k, Model& m, const std::string& name, Obj<DDItem>& obj) override {
    return inner_->ComputeWriteAsOneSpecifier(k, m, name, obj);
  }
  void ExecuteMethodBody(Kernel& k, Model& m, const std::string& name, Obj<DDMethod>& obj, bool& in_abort) override {
    inner_->ExecuteMethodBody(k, m, name, obj, in_abort);
  }
  // Compiler attributes and every Init call pass straight through, so the host registers exactly
  // what the real component registers.
  Obj<DDCollection> GetCompilerAttrs() override { return inner_->GetCompilerAttrs(); }
  void InitArrays(Model& m, DDRegistrationList& c, DDRegistrationList& r) override { inner_->InitArrays(m, c, r); }
  void InitCollections(Model& m, DDRegistrationList& c, DDRegistrationList& r) override {
    inner_->InitCollections(m, c, r);
  }
  void InitCommands(Model& m, DDRegistrationList& c, DDRegistrationList& r) override { inner_->InitCommands(m, c, r); }
  void InitEditDisplays(Model& m, DDRegistrationList& c, DDRegistrationList& r) override {
    inner_->InitEditDisplays(m, c, r);
  }
  void InitMenus(Model& m, DDRegistrationList& c, DDRegistrationList& r) override { inner_->InitMenus(m, c, r); }
  void InitMethods(Model& m, DDRegistrationList& c, DDRegistrationList& r) override { inner_->InitMethods(m, c, r); }
  void InitRelations(Model& m, DDRegistrationList& c, DDRegistrationList& r) override {
    inner_->InitRelations(m, c, r);
  }
  void InitVariables(Model& m, DDRegistrationList& c, DDRegistrationList& r) override {
    inner_->InitVariables(m, c, r);
  }

 private:
  // Each fixture gets its own real component from CreateDataModel, so counts never carry over from
  // one test to the next.
  std::unique_ptr<ddc::IDDDataModel> inner_ = ddc::CreateDataModel();
};

class ReferenceHostLookups : public testing::Test {
 protected:
  // dm is declared before host, so it is constructed before host is built from it and destroyed
  // after host.
  CountingDataModel dm;
  ReferenceHost host{dm};
};

// The distributor copies 79 entries of the company table, one lookup each.
TEST_F(ReferenceHostLookups, AnItemLookedUpOftenIsBuiltOnceWhileNothingItReadChanges) {
  // Building the distributor alone must compute the company table exactly once, although the
  // distributor takes many entries from it.
  const auto distributor = host.BuildVariable("private_label_distributor");
  EXPECT_EQ(dm.computed["company_identification_code"], 1);
  const auto table = host.BuildVariable("company_identification_code");
  // Every enum value of the distributor must carry the same description as the table's entry for
  // that value.
  for (const auto& [value, entry] : distributor->Type()->EnumValues())
    EXPECT_EQ(entry->Description(), table->Type()->EnumValue(value)->Description()) << value;

  // A second build returns the very same object, and neither name is computed again.
  EXPECT_EQ(host.BuildVariable("private_label_distributor"), distributor);
  EXPECT_EQ(dm.computed["private_label_distributor"], 1);
  EXPECT_EQ(dm.computed["company_identification_code"], 1);

  // Setting a value on the table, which the distributor's build looked up, forces a new
  // distributor. The table count reaching 2 shows the looked-up item was rebuilt as well.
  host.SetValue("company_identification_code", 42);
  const auto again = host.BuildVariable("private_label_distributor");
  EXPECT_NE(again, distributor) << "a looked-up item's value changed";
  EXPECT_EQ(dm.computed["company_identification_code"], 2);
}

// parTankShape reads the code through the kernel; it does not read the distributor.
TEST_F(ReferenceHostLookups, AKeptItemIsBuiltAgainOnlyWhenAValueItReadChanges) {
  const std::string code = "parOperationCode";
  // Writing the same value 0 again, and setting the distributor, which parTankShape does not read,
  // must both leave the kept build in place. The count therefore stays at 1.
  host.SetValue(code, 0);
  EXPECT_FALSE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
  host.SetValue(code, 0);
  host.SetValue("private_label_distributor", 7);
  EXPECT_FALSE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
  EXPECT_EQ(dm.computed["parTankShape"], 1);

  // After the code changes to the unlock code, the kernel's view of the variable shows the new
  // value, and the next build grants write handling. That is the second computation.
  host.SetValue(code, ddc::access::kUnlockCode1);
  EXPECT_EQ(host.GetVariable(*NewItemId(code, kVariableKind))->Value(), ddc::access::kUnlockCode1);
  EXPECT_TRUE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
  EXPECT_EQ(dm.computed["parTankShape"], 2);
}

TEST_F(ReferenceHostLookups, BuildsUnderALayerSeeItsValuesAndLaterBuildsTheHostsAgain) {
  const std::string code = "parOperationCode";
  host.SetValue(code, 0);
  EXPECT_FALSE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
  // Inside the layer, builds see the unlock code in place of the host's 0, so parTankShape becomes
  // writable and valid.
  host.BuildingWith({{code, ddc::access::kUnlockCode1}}, [&] {
    EXPECT_TRUE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
    EXPECT_TRUE(host.VariableValidity("parTankShape"));
    // An empty layer nested inside gives builds the host's 0 again, as this check shows. Once it
    // returns, the outer layer's value applies again.
    host.BuildingWith({}, [&] { EXPECT_FALSE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite)); });
    EXPECT_TRUE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
  });
  // After the layer is gone, builds use the host's value once more. Value(code) is still 0, so the
  // layer never wrote into the host.
  EXPECT_FALSE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
  EXPECT_EQ(host.Value(code), 0);
}

// variable_array_index is built from the array and its own value; hart_var reads no value.
TEST_F(ReferenceHostLookups, AnItemBuiltWithoutReadingAValueIsBuiltOnceForGood) {
  // The hart_var array is built once. Changing parOperationCode afterwards must hand back the same
  // object, because that build read no value.
  const auto array = *NewItemId("hart_var", kArrayKind);
  const auto first = host.GetArray(array);
  host.SetValue("parOperationCode", ddc::access::kUnlockCode1);
  EXPECT_EQ(host.GetArray(array), first);
  host.BuildVariable("variable_array_index");
  // Two builds with nothing changed give one computation of variable_array_index. Setting its own
  // value gives the second, while hart_var and variable_array_val stay at one each.
  host.BuildVariable("variable_array_index");
  host.SetValue("variable_array_index", 1);
  host.BuildVariable("variable_array_index");
  EXPECT_EQ(dm.computed["hart_var"], 1);
  EXPECT_EQ(dm.computed["variable_array_val"], 1);
  EXPECT_EQ(dm.computed["variable_array_index"], 2);
}

}  // namespace

}  // namespace reference_host_lookups_test
