// What the reference host builds for the component's lookups: while an item is being built,
// each looked-up item once for the whole build; outside a build, and in every later build,
// anew with the values of that moment; an item whose build asked the host for nothing, once for
// the host's life.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ddc/access_codes.h"
#include "ddc/component.h"
#include "host/reference_host.h"

namespace {

using namespace ddc::host;
using ddc::refhost::ReferenceHost;

// The component, counting the variables it is asked to compute.
class CountingDataModel final : public ddc::IDDDataModel {
 public:
  std::map<std::string, int> computed;

  Obj<DDVariable> ComputeVarAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDVariable>& obj) override {
    ++computed[name];
    return inner_->ComputeVarAttrs(k, m, name, obj);
  }
  Obj<DDItemArray> ComputeArrayAttrs(Kernel& k, Model& m, const std::string& name, Obj<DDItemArray>& obj) override {
    ++computed[name];
    return inner_->ComputeArrayAttrs(k, m, name, obj);
  }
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
  std::unique_ptr<ddc::IDDDataModel> inner_ = ddc::CreateDataModel();
};

class ReferenceHostLookups : public testing::Test {
 protected:
  CountingDataModel dm;
  ReferenceHost host{dm};
};

// The distributor copies 79 entries of the company table, one lookup each.
TEST_F(ReferenceHostLookups, AnItemLookedUpOftenInOneBuildIsBuiltOnce) {
  const auto distributor = host.BuildVariable("private_label_distributor");
  EXPECT_EQ(dm.computed["company_identification_code"], 1);
  const auto table = host.BuildVariable("company_identification_code");
  for (const auto& [value, entry] : distributor->Type()->EnumValues())
    EXPECT_EQ(entry->Description(), table->Type()->EnumValue(value)->Description()) << value;

  host.BuildVariable("private_label_distributor");
  EXPECT_EQ(dm.computed["company_identification_code"], 3) << "each build looks up anew";
}

TEST_F(ReferenceHostLookups, LookupsOutsideABuildAndLaterBuildsSeeTheValuesOfTheirMoment) {
  const auto code = *NewItemId("parOperationCode", kVariableKind);
  const auto before = host.GetVariable(code);
  EXPECT_NE(host.GetVariable(code), before);
  host.SetValue("parOperationCode", ddc::access::kUnlockCode1);
  EXPECT_EQ(host.GetVariable(code)->Value(), ddc::access::kUnlockCode1);

  // parTankShape reads the code through the kernel on every build.
  EXPECT_TRUE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
  host.SetValue("parOperationCode", 0);
  EXPECT_FALSE(host.BuildVariable("parTankShape")->Handling(kHandlingWrite));
}

// variable_array_index is built from the array and its own value; hart_var asks the host nothing.
TEST_F(ReferenceHostLookups, AnItemBuiltWithoutAskingTheHostIsBuiltOnceForGood) {
  const auto array = *NewItemId("hart_var", kArrayKind);
  const auto first = host.GetArray(array);
  host.SetValue("parOperationCode", ddc::access::kUnlockCode1);
  EXPECT_EQ(host.GetArray(array), first);
  host.BuildVariable("variable_array_index");
  host.BuildVariable("variable_array_index");
  EXPECT_EQ(dm.computed["hart_var"], 1);
  EXPECT_EQ(dm.computed["variable_array_val"], 1);
  EXPECT_EQ(dm.computed["variable_array_index"], 2);
}

}  // namespace
