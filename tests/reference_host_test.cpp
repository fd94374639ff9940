// The reference host on its own: registration, values, on-demand builds and their guards, shown
// with a small data model whose builders each test supplies.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "ddc/IDDDataModel.h"
#include "host/reference_host.h"

namespace reference_host_test {

namespace {

using namespace ddc::host;
using ddc::refhost::ReferenceHost;

// Makes an empty object of the given type, gives it the id for name and kind, and adds it to the
// model's items. This is all a registration needs here.
template <class Obj>
void Register(IDDComponentModel& model, const std::string& name, std::int32_t kind) {
  auto obj = std::make_shared<Obj>();
  obj->Id(NewItemId(name, kind));
  model.Items()->Add(obj->AsItem());
}

// Variables a, b, self; command cmd; arrays arr, bare_arr; collections col, bare_col. Only arr
// and col have builders of their own; variable builders come from the test.
class FakeDataModel final : public ddc::IDDDataModel {
 public:
  // Maps a variable name to the code that fills its build. A name with no entry is returned
  // untouched.
  std::map<std::string, std::function<void(Kernel&, DDVariable&)>> variable_builders;
  // Counts every Compute call and ExecuteMethodBody, but not GetCompilerAttrs or the Init calls.
  // The tests use it to show that a refused request ran no builder.
  int compute_calls = 0;

  Obj<DDVariable> ComputeVarAttrs(Kernel& kernel, Model&, const std::string& name, Obj<DDVariable>& obj) override {
    ++compute_calls;
    if (auto it = variable_builders.find(name); it != variable_builders.end()) it->second(kernel, *obj);
    return obj;
  }
  bool ComputeVarValidity(Kernel&, Model&, const std::string& name, Obj<DDVariable>& obj) override {
    ++compute_calls;
    // Only "b" comes out invalid. Every other variable is valid.
    obj->Valid(name != "b");
    return obj->Valid();
  }
  // Only "arr" gets elements: index 1 names the registered variable a, and index 2 names an item
  // that was never registered. "bare_arr" is returned with no element list at all.
  Obj<DDItemArray> ComputeArrayAttrs(Kernel&, Model&, const std::string& name, Obj<DDItemArray>& obj) override {
    ++compute_calls;
    if (name != "arr") return obj;
    obj->Elements(std::make_shared<DDArrayElementList>());
    for (auto [index, item] : {std::pair{1, "a"}, std::pair{2, "unregistered"}}) {
      auto element = std::make_shared<DDArrayElement>();
      element->Index(index);
      element->Item(NewItemId(item, kVariableKind));
      obj->Elements()->Add(element);
    }
    return obj;
  }
  // Only "col" gets a member, named "A", which points at variable a. "bare_col" is returned with
  // no member list.
  Obj<DDCollection> ComputeCollectionAttrs(Kernel&, Model&, const std::string& name,
                                           Obj<DDCollection>& obj) override {
    ++compute_calls;
    if (name != "col") return obj;
    auto member = std::make_shared<DDCollectionMember>();
    member->Name("A");
    member->Item(NewItemId("a", kVariableKind));
    obj->Members(std::make_shared<DDCollectionMemberList>());
    obj->Members()->Add(member);
    return obj;
  }

  Obj<DDCommand> ComputeCmdAttrs(Kernel&, Model&, const std::string&, Obj<DDCommand>& obj) override {
    return Counted(obj);
  }
  Obj<DDItem> ComputeEditDisplayAttrs(Kernel&, Model&, const std::string&, Obj<DDItem>& obj) override {
    return Counted(obj);
  }
  Obj<DDMenu> ComputeMenuAttrs(Kernel&, Model&, const std::string&, Obj<DDMenu>& obj) override { return Counted(obj); }
  Obj<DDMethod> ComputeMethodAttrs(Kernel&, Model&, const std::string&, Obj<DDMethod>& obj) override {
    return Counted(obj);
  }
  bool ComputeMethodValidity(Kernel&, Model&, const std::string&, Obj<DDMethod>& obj) override {
    return Counted(obj)->Valid();
  }
  Obj<DDRefreshRelation> ComputeRefreshSpecifier(Kernel&, Model&, const std::string&,
                                                 Obj<DDRefreshRelation>& obj) override {
    return Counted(obj);
  }
  Obj<DDUnitRelation> ComputeUnitSpecifier(Kernel&, Model&, const std::string&, Obj<DDUnitRelation>& obj) override {
    return Counted(obj);
  }
  Obj<DDVariable> ComputeVarType(Kernel&, Model&, const std::string&, Obj<DDVariable>& obj) override {
    return Counted(obj);
  }
  Obj<DDItem> ComputeWriteAsOneSpecifier(Kernel&, Model&, const std::string&, Obj<DDItem>& obj) override {
    return Counted(obj);
  }
  void ExecuteMethodBody(Kernel&, Model&, const std::string&, Obj<DDMethod>&, bool&) override { ++compute_calls; }
  Obj<DDCollection> GetCompilerAttrs() override { return std::make_shared<DDCollection>(); }

  void InitVariables(Model& model, DDRegistrationList&, DDRegistrationList&) override {
    for (const char* name : {"a", "b", "self"}) Register<DDVariable>(model, name, kVariableKind);
  }
  // Takes the id of the last item in the model, which is cmd because it was registered just
  // before. This makes cmd the one entry of the command list.
  void InitCommands(Model& model, DDRegistrationList& commands, DDRegistrationList&) override {
    Register<DDCommand>(model, "cmd", kCommandKind);
    commands.Add(model.Items()->Item(model.Items()->Count() - 1)->Id());
  }
  void InitArrays(Model& model, DDRegistrationList&, DDRegistrationList&) override {
    for (const char* name : {"arr", "bare_arr"}) Register<DDItemArray>(model, name, kArrayKind);
  }
  void InitCollections(Model& model, DDRegistrationList&, DDRegistrationList&) override {
    for (const char* name : {"col", "bare_col"}) Register<DDCollection>(model, name, kCollectionKind);
  }
  void InitMenus(Model&, DDRegistrationList&, DDRegistrationList&) override {}
  void InitEditDisplays(Model&, DDRegistrationList&, DDRegistrationList&) override {}
  void InitMethods(Model&, DDRegistrationList&, DDRegistrationList&) override {}
  void InitRelations(Model&, DDRegistrationList&, DDRegistrationList&) override {}

 private:
  // Bumps the call count and hands back the same object, unchanged.
  template <class T>
  Obj<T>& Counted(Obj<T>& obj) {
    ++compute_calls;
    return obj;
  }
};

class ReferenceHostTest : public testing::Test {
 protected:
  FakeDataModel dm;
  ReferenceHost host{dm};
};

TEST_F(ReferenceHostTest, RegistersEveryItemAndFindsItByNameAndKind) {
  // 8 items: three variables, one command, two arrays and two collections.
  EXPECT_EQ(host.Items()->Count(), 8u);
  EXPECT_EQ(host.CommandList().Count(), 1u);
  // The same name looked up under another kind finds nothing, so lookups go by name and kind
  // together.
  EXPECT_NE(host.Find("a", kVariableKind), nullptr);
  EXPECT_EQ(host.Find("a", kCommandKind), nullptr);
  EXPECT_EQ(host.KindOf("cmd"), kCommandKind);
  EXPECT_EQ(host.KindOf("A"), std::nullopt);  // names are case-sensitive
  // A variable whose value was never set reads as an empty value.
  EXPECT_TRUE(host.Value("a").IsEmpty());
}

TEST_F(ReferenceHostTest, UnknownNamesThrowAndChangeNothing) {
  // The value of a and the call count are taken before the failing calls, so the checks after them
  // can show nothing moved.
  host.SetValue("a", 5);
  const auto calls = dm.compute_calls;
  // Each of these nine requests names an unknown item or the wrong kind, or asks for method
  // services. Each must throw HostError.
  const std::pair<const char*, std::function<void()>> failing[] = {
      {"set unknown", [&] { host.SetValue("zz", 1); }},
      {"set a command", [&] { host.SetValue("cmd", 1); }},
      {"read unknown", [&] { host.Value("zz"); }},
      {"build unknown", [&] { host.BuildVariable("zz"); }},
      {"build as wrong kind", [&] { host.BuildCommand("a"); }},
      {"validity of unknown", [&] { host.VariableValidity("zz"); }},
      {"kernel, wrong kind", [&] { host.GetVariable(*NewItemId("a", kCommandKind)); }},
      {"kernel, unknown", [&] { host.GetArray(*NewItemId("zz", kArrayKind)); }},
      {"method services", [&] { host.MethodServices(std::make_shared<DDMethod>(), "m"); }},
  };
  for (const auto& [what, call] : failing) EXPECT_THROW(call(), HostError) << what;
  // Nothing may have changed: no builder ran, a still holds 5, no item was added, and no
  // diagnostic was recorded.
  EXPECT_EQ(dm.compute_calls, calls) << "no builder may run for a refused request";
  EXPECT_EQ(host.Value("a"), DDValue(5));
  EXPECT_EQ(host.Items()->Count(), 8u);
  EXPECT_TRUE(host.Diagnostics()->Messages().empty());
}

TEST_F(ReferenceHostTest, BuildsCarryTheCurrentValueAndAreKeptUntilItChanges) {
  // b's builder reads a through the kernel and takes a's integer as its label, or "other" for any
  // other value. So a = 42 gives "42", and a = "text" gives "other".
  dm.variable_builders["b"] = [](IDDKernel& kernel, DDVariable& obj) {
    const auto v = kernel.GetVariable(*NewItemId("a", kVariableKind))->Value();
    obj.Label(v.IsInteger() ? std::to_string(std::get<std::int64_t>(v.Get())) : "other");
  };
  host.SetValue("a", 42);
  // A variable's build carries its current value.
  EXPECT_EQ(host.BuildVariable("a")->Value(), DDValue(42));
  EXPECT_EQ(host.BuildVariable("b")->Label(), "42");
  const auto before = host.BuildVariable("a");
  // With a unchanged, a second build returns the same object.
  EXPECT_EQ(host.BuildVariable("a"), before);
  // Changing a rebuilds both b, which read it, and a itself.
  host.SetValue("a", "text");
  EXPECT_EQ(host.BuildVariable("b")->Label(), "other");
  EXPECT_NE(host.BuildVariable("a"), before);
  EXPECT_TRUE(host.VariableValidity("a"));
  EXPECT_FALSE(host.VariableValidity("b"));
}

TEST_F(ReferenceHostTest, SelfReferenceIsRefusedAndAFailedBuildLeavesNoTrace) {
  // self looks itself up while its own build is still running. The host must refuse this with a
  // message containing "refers to itself".
  dm.variable_builders["self"] = [](IDDKernel& kernel, DDVariable&) {
    kernel.GetVariable(*NewItemId("self", kVariableKind));
  };
  int attempts = 0;
  // a's builder throws only on its first call. The second build then succeeds only if the failed
  // one was not left marked as running.
  dm.variable_builders["a"] = [&](IDDKernel&, DDVariable&) {
    if (++attempts == 1) throw HostError("device busy");
  };
  try {
    host.BuildVariable("self");
    FAIL() << "a self-referencing build must be refused";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("refers to itself"), std::string::npos) << e.what();
  }
  EXPECT_THROW(host.BuildVariable("a"), HostError);
  EXPECT_NO_THROW(host.BuildVariable("a")) << "the failed build of a must not count as still running";
}

TEST_F(ReferenceHostTest, ArrayElementsAndCollectionMembersResolveOrGiveNothing) {
  host.SetValue("a", 7);
  const auto arr = host.BuildArray("arr");
  // Element 1 resolves to variable a and carries its current value, 7.
  const auto element = host.GetArrayElement(*arr, 1);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->AsVariable()->Value(), DDValue(7));
  // An index with no element gives nullptr, and so does an element naming an unregistered item. An
  // array with no element list gives nullptr for any index.
  EXPECT_EQ(host.GetArrayElement(*arr, 9), nullptr);
  EXPECT_EQ(host.GetArrayElement(*arr, 2), nullptr) << "element refers to an unregistered item";
  EXPECT_EQ(host.GetArrayElement(*host.BuildArray("bare_arr"), 1), nullptr);

  const auto col = host.BuildCollection("col");
  // Members are found by their own name "A". Asking for "a", the name of the item behind the
  // member, or for the integer 1 finds nothing, and so does asking a collection that has no
  // members.
  ASSERT_NE(host.GetCollectionMember(*col, "A"), nullptr);
  EXPECT_EQ(host.GetCollectionMember(*col, "A")->Id()->Name(), "a");
  EXPECT_EQ(host.GetCollectionMember(*col, "a"), nullptr);
  EXPECT_EQ(host.GetCollectionMember(*col, 1), nullptr);
  EXPECT_EQ(host.GetCollectionMember(*host.BuildCollection("bare_col"), "A"), nullptr);
}

}  // namespace

}  // namespace reference_host_test
