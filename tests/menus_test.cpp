// The menu tree: conditional items, reference items with their diagnostics, labels, unknown
// names, and a walk of the whole tree from the menus no other menu names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ddc/access_codes.h"
#include "menus/menus.h"
#include "reference_host_fixture.h"

namespace menus_test {

namespace {

using namespace ddc::host;
using namespace ddc::access;
using Names = std::vector<std::string>;

template <class Obj>
std::shared_ptr<Obj> Named(const std::string& name, std::int32_t kind) {
  auto obj = std::make_shared<Obj>();
  obj->Id(NewItemId(name, kind));
  return obj;
}

// Variables and methods come from the reference host; arrays and collections are empty but for
// the elements and members a case puts in. Counts every call.
class StubKernel : public IDDKernel {
 public:
  // Keeps a reference to the host, so the host must outlive the stub; in the fixture the host
  // belongs to the base class, which is built before the stub member and destroyed after it.
  explicit StubKernel(ddc::refhost::ReferenceHost& host) : host_(host) {}

  // The comma expression counts the call before forwarding it, so calls grows on every lookup
  // whether or not anything is found; UnknownNamesLeaveTheObjectUntouched depends on it staying at
  // 0.
  std::shared_ptr<DDVariable> GetVariable(const DDItemId& id) override { return ++calls, host_.GetVariable(id); }
  std::shared_ptr<DDMethod> GetMethod(const DDItemId& id) override { return ++calls, host_.GetMethod(id); }
  // Every array or collection lookup succeeds with an empty object named as asked; what it holds
  // comes only from the elements and members maps below.
  std::shared_ptr<DDItemArray> GetArray(const DDItemId& id) override {
    return ++calls, Named<DDItemArray>(id.Name(), id.Kind());
  }
  std::shared_ptr<DDCollection> GetCollection(const DDItemId& id) override {
    return ++calls, Named<DDCollection>(id.Name(), id.Kind());
  }
  // Elements are keyed by the array's name and an integer index; std::get throws
  // std::bad_variant_access if the index does not hold std::int64_t, and an unplanted key answers
  // nullptr, which is how the stub makes a reference evaluate to nothing.
  std::shared_ptr<DDItem> GetArrayElement(const DDItemArray& array, const DDValue& index) override {
    ++calls;
    return Lookup(elements, {array.Id()->Name(), std::get<std::int64_t>(index.Get())});
  }
  // Members are keyed by the collection's name and the member's name, and need a string-valued
  // member; an unplanted pair answers nullptr, as for elements.
  std::shared_ptr<DDItem> GetCollectionMember(const DDCollection& collection, const DDValue& member) override {
    ++calls;
    return Lookup(members, {collection.Id()->Name(), std::get<std::string>(member.Get())});
  }

  // Public so each case can plant, replace or erase entries before building, for example
  // elements[{"dynamic_variables", 1}].
  std::map<std::pair<std::string, std::int64_t>, std::shared_ptr<DDItem>> elements;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<DDItem>> members;
  int calls = 0;

 private:
  // A single find for both maps; unlike operator[], a miss inserts nothing, so the maps keep
  // exactly what the case planted.
  template <class Key>
  static std::shared_ptr<DDItem> Lookup(const std::map<Key, std::shared_ptr<DDItem>>& map, const Key& key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
  }
  ddc::refhost::ReferenceHost& host_;
};

// The nine groups matrix_parameters shows in every case, in this order; the service cases expect
// SERVICE_MENU appended after them.
const Names kMatrixGroups = {"CALIBRATION",         "SAFETY_SETTINGS", "MOUNTING_CALIBRATION",
                             "LINEARISATION",       "EXTENDED_CALIBRATION", "OUTPUT",
                             "DISPLAY",             "OPERATING_PARAMETER",  "SYSTEM_PARAMETER"};
// Diagnostics are compared as whole strings, so every character counts, including the trailing
// blank of kNotShowable.
const std::string kNothing = "X7/10/0102/krxsmenu: 601, 32: reference evaluates to Nothing";
const std::string kNoHartVar = "X7/10/0102/krxsmenu: 559, 18: reference evaluates to Nothing";
const std::string kNotShowable =
    "X7/10/0102/krxsmenu: 601, 32: reference must evaluate to variables, menus, edit displays, or methods ";

// Menus are built either through host.BuildMenu, where the reference host answers every lookup, or
// through BuildWithStub, where arrays and collections hold only what a case plants.
class Menus : public ddc::test::WithReferenceHost {
 protected:
  // The menu as the component builds it against the stub kernel, reporting to the host.
  std::shared_ptr<DDMenu> BuildWithStub(const std::string& name) {
    // A fresh object per build, so the result holds only what this build put in.
    auto obj = std::make_shared<DDMenu>();
    dm->ComputeMenuAttrs(stub, host, name, obj);
    return obj;
  }
  // An item without an id reads "(nothing)", and Kinds reads -1 for it, so a failed reference
  // still keeps its slot and the positions of later items stay the same.
  static Names ItemNames(const DDMenu& menu) {
    Names names;
    for (const auto& item : *menu.Items()) names.push_back(item->Item() ? item->Item()->Name() : "(nothing)");
    return names;
  }
  static std::vector<std::int32_t> Kinds(const DDMenu& menu) {
    std::vector<std::int32_t> kinds;
    for (const auto& item : *menu.Items()) kinds.push_back(item->Item() ? item->Item()->Kind() : -1);
    return kinds;
  }
  // Messages pile up over the whole case; cases that build several times compare sizes before and
  // after one build to single out its reports.
  const std::vector<std::string>& Diagnostics() { return host.Diagnostics()->Messages(); }

  StubKernel stub{host};
};

TEST_F(Menus, MatrixParametersEndsWithTheServiceMenuWhileServiceItemsAreVisible) {
  struct Case {
    std::int64_t code;
    int print;
    bool service;
  };
  // SERVICE_MENU is expected for the second and third unlock codes, for every service code, and
  // for a PrintActivate of 1 with code 0; code 0 with PrintActivate 0 or -1, and the first unlock
  // code, hide it.
  const Case cases[] = {{0, 0, false},
                        {kUnlockCode1, 0, false},
                        {kUnlockCode2, 0, true},
                        {kUnlockCode3, 0, true},
                        {kServiceCode1, 0, true},
                        {kServiceCode2, 0, true},
                        {kServiceCode3, 0, true},
                        {0, 1, true},
                        {0, -1, false}};
  for (const auto& c : cases) {
    // The host keeps set values between builds, so each case overwrites both before building.
    host.SetValue("parOperationCode", c.code);
    host.SetValue("PrintActivate", c.print);
    Names expected = kMatrixGroups;
    if (c.service) expected.push_back("SERVICE_MENU");
    auto menu = host.BuildMenu("matrix_parameters");
    EXPECT_EQ(ItemNames(*menu), expected) << "code " << c.code << ", printing " << c.print;
    // Every item, SERVICE_MENU included, must be of the menu kind.
    EXPECT_EQ(Kinds(*menu), std::vector<std::int32_t>(expected.size(), kMenuKind));
  }
}

TEST_F(Menus, CalibrationHeadsWithTheMeasuredValueWhilePrintActivateIsNotZero) {
  // An unset value and 0 hide the measured value; 1, -1 and 0.5 show it, so any nonzero value
  // counts, fractions included.
  const std::pair<DDValue, bool> cases[] = {{DDValue(), false}, {0, false}, {1, true}, {-1, true}, {0.5, true}};
  for (const auto& [print, measured] : cases) {
    host.SetValue("PrintActivate", print);
    auto names = ItemNames(*host.BuildMenu("CALIBRATION"));
    // 14 is the 13 items that are always there plus parMeasuredValue in front; without it,
    // parProtSoftVersionString comes first.
    ASSERT_EQ(names.size(), measured ? 14u : 13u);
    EXPECT_EQ(names.front(), measured ? "parMeasuredValue" : "parProtSoftVersionString");
    EXPECT_EQ(names.back(), "parStartMappingRecord");
  }
}

// A menu gets a new item list on every build: the host sees only what holds now.
TEST_F(Menus, ARebuildStartsFromAnEmptyList) {
  auto obj = std::make_shared<DDMenu>();
  host.SetValue("PrintActivate", 1);
  // The same reference host serves as both kernel and reporting host.
  dm->ComputeMenuAttrs(host, host, "matrix_parameters", obj);
  const auto first = obj->Items();
  host.SetValue("PrintActivate", 0);
  dm->ComputeMenuAttrs(host, host, "matrix_parameters", obj);
  // The second build with PrintActivate 0 must install a different list, and it holds only the
  // nine groups, so SERVICE_MENU from the first build does not linger.
  EXPECT_NE(obj->Items(), first);
  EXPECT_EQ(ItemNames(*obj), kMatrixGroups);
}

TEST_F(Menus, RootMenuReachesTheMeasuredValueThroughTheDynamicVariables) {
  auto menu = host.BuildMenu("root_menu");
  EXPECT_EQ(ItemNames(*menu), (Names{"matrix_parameters", "device_data", "hart_specific", "parMeasuredValue"}));
  EXPECT_EQ(Kinds(*menu), (std::vector<std::int32_t>{kMenuKind, kMenuKind, kMenuKind, kVariableKind}));
  // Only the fourth item, reached through the dynamic variables, carries option 0; the three
  // submenus carry none.
  EXPECT_EQ(menu->Items()->Item(3)->Options(), std::vector<std::int32_t>{0});
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(menu->Items()->Item(i)->Options().empty()) << i;
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(Menus, RootMenuReportsAMissingElementTwiceAndShowsNothing) {
  // The stub's dynamic_variables array has no element 1, so the fourth item keeps its slot and its
  // option 0 but has no id, and this one build reports kNothing twice.
  auto menu = BuildWithStub("root_menu");
  ASSERT_EQ(menu->Items()->Count(), 4u);
  EXPECT_EQ(menu->Items()->Item(3)->Item(), nullptr);
  EXPECT_EQ(menu->Items()->Item(3)->Options(), std::vector<std::int32_t>{0});
  EXPECT_EQ(Diagnostics(), (Names{kNothing, kNothing}));
}

TEST_F(Menus, RootMenuReportsAMissingMemberOnce) {
  // With element 1 planted as a collection that lacks the DIGITAL_VALUE member, only one report is
  // left.
  stub.elements[{"dynamic_variables", 1}] = Named<DDCollection>("var_collection_level_1", kCollectionKind);
  auto menu = BuildWithStub("root_menu");
  EXPECT_EQ(menu->Items()->Item(3)->Item(), nullptr);
  EXPECT_EQ(Diagnostics(), Names{kNothing});
}

// Variables, menus, edit displays and methods can be shown; any other member is reported and
// the item is nothing.
TEST_F(Menus, RootMenuShowsAMemberOnlyOfAKindAMenuCanShow) {
  stub.elements[{"dynamic_variables", 1}] = Named<DDCollection>("var_collection_level_1", kCollectionKind);
  const std::set<std::int32_t> showable = {kVariableKind, kMenuKind, kEditDisplayKind, kMethodKind};
  // Tries each kind value from kVariableKind up to kCollectionKind; each pass replaces the planted
  // DIGITAL_VALUE member with one of the next kind.
  for (std::int32_t kind = kVariableKind; kind <= kCollectionKind; ++kind) {
    stub.members[{"var_collection_level_1", "DIGITAL_VALUE"}] = Named<DDItem>("member", kind);
    // Reports pile up over the passes, so only those after this index belong to the current build.
    const auto before = Diagnostics().size();
    auto shown = BuildWithStub("root_menu")->Items()->Item(3);
    if (showable.count(kind)) {
      ASSERT_NE(shown->Item(), nullptr) << kind;
      EXPECT_EQ(*shown->Item(), *NewItemId("member", kind));
      EXPECT_EQ(Diagnostics().size(), before) << kind;
    } else {
      EXPECT_EQ(shown->Item(), nullptr) << kind;
      // An unshowable kind yields exactly one kNotShowable report and an item with no id.
      EXPECT_EQ(Names(Diagnostics().begin() + static_cast<long>(before), Diagnostics().end()), Names{kNotShowable})
          << kind;
    }
    // Option 0 stays on the item whether or not the member could be shown.
    EXPECT_EQ(shown->Options(), std::vector<std::int32_t>{0}) << kind;
  }
}

TEST_F(Menus, DeviceDataShowsTheDeviceIdentifierFifth) {
  const Names around = {"tag", "descriptor", "message", "date", "write_protect", "universal_revision",
                        "transmitter_revision", "software_revision", "hardware_revision"};
  auto with_fifth = [&](const std::string& fifth) {
    Names names = around;
    // Inserting at index 4 puts the fifth item between date and write_protect, for ten items in
    // all.
    names.insert(names.begin() + 4, fifth);
    return names;
  };
  auto menu = host.BuildMenu("device_data");
  EXPECT_EQ(ItemNames(*menu), with_fifth("device_id"));
  EXPECT_EQ(Kinds(*menu), std::vector<std::int32_t>(10, kVariableKind));
  EXPECT_TRUE(Diagnostics().empty());

  // The stub has no element 1 of hart_var, so the fifth slot reads "(nothing)" and one kNoHartVar
  // report follows.
  EXPECT_EQ(ItemNames(*BuildWithStub("device_data")), with_fifth("(nothing)")) << "without element 1 of hart_var";
  EXPECT_EQ(Diagnostics(), Names{kNoHartVar});
}

TEST_F(Menus, ConnectionMenuShowsTheTagAndTheAddressOfTheConnection) {
  auto menu = host.BuildMenu("__DDC__connection_menu");
  EXPECT_EQ(ItemNames(*menu), (Names{"tag", "polling_address", "__DDC__DynAvailTime", "__DDC__StaticAvailTime",
                                     "__DDC__RefreshOnConnect"}));
  std::vector<std::vector<std::int32_t>> options;
  for (const auto& item : *menu->Items()) options.push_back(item->Options());
  // Of the five items, only polling_address carries an option, option 1.
  EXPECT_EQ(options, (std::vector<std::vector<std::int32_t>>{{}, {1}, {}, {}, {}}));
}

// Without its connection data the menu cannot be built: a clear failure, not a crash.
TEST_F(Menus, ConnectionMenuFailsNamingTheMissingMember) {
  // Each pass clears and replants both members from the reference host, then erases one, so
  // exactly one member is missing each time.
  for (const std::string missing : {"TAG", "ADDRESSNr"}) {
    stub.members.clear();
    stub.members[{"DTMData", "TAG"}] = host.Find("tag", kVariableKind);
    stub.members[{"DTMData", "ADDRESSNr"}] = host.Find("polling_address", kVariableKind);
    stub.members.erase({"DTMData", missing});
    // The build must throw HostError whose text names the missing member, the collection and the
    // menu exactly.
    EXPECT_THAT([&] { BuildWithStub("__DDC__connection_menu"); },
                testing::ThrowsMessage<HostError>(
                    testing::StrEq("the host answered nothing for member " + missing +
                                   " of DTMData in menu __DDC__connection_menu")));
  }
}

TEST_F(Menus, ServiceMenuSkipsNumberFourteen) {
  Names expected;
  // Numbers 0 to 13 followed by 15 give fifteen items; service_lv_14 appears nowhere.
  for (int n = 0; n <= 13; ++n) expected.push_back("service_lv_" + std::to_string(n));
  expected.push_back("service_lv_15");
  EXPECT_EQ(ItemNames(*host.BuildMenu("SERVICE_MENU")), expected);
}

TEST_F(Menus, TheTableEditorMenuListsEveryPointsLevelThenVolume) {
  auto menu = host.BuildMenu("LinMenu_00_00");
  auto names = ItemNames(*menu);
  auto kinds = Kinds(*menu);
  // 67 is 3 leading items, then 32 levels at indices 3 to 34, then 32 volumes at indices 35 to 66.
  ASSERT_EQ(names.size(), 67u);
  EXPECT_EQ(Names(names.begin(), names.begin() + 3),
            (Names{"parLocalCustomerUnit_StdLin", "ReadTableFromDevice_StdLin", "WriteTableToDevice_StdLin"}));
  EXPECT_EQ(std::vector<std::int32_t>(kinds.begin(), kinds.begin() + 3),
            (std::vector<std::int32_t>{kVariableKind, kMethodKind, kMethodKind}));
  EXPECT_EQ(std::vector<std::int32_t>(kinds.begin() + 3, kinds.end()), std::vector<std::int32_t>(64, kVariableKind));
  // Spot checks follow from the layout: suffix n sits at index 3 + n for levels, so _1_17 is at
  // 20, and at 35 + n for volumes.
  const std::pair<std::size_t, const char*> points[] = {{3, "LEInputLevelManual_1_0"},
                                                        {20, "LEInputLevelManual_1_17"},
                                                        {34, "LEInputLevelManual_1_31"},
                                                        {35, "LE_InputVolume_1_0"},
                                                        {66, "LE_InputVolume_1_31"}};
  for (const auto& [at, name] : points) EXPECT_EQ(names[at], name) << at;
  // The label LinMenu_00 differs from the menu's name LinMenu_00_00.
  EXPECT_EQ(menu->Label(), "LinMenu_00");
}

// Blanks inside a label are part of it; the two print menus have none.
TEST_F(Menus, LabelsKeepTheirBlanks) {
  // std::nullopt expects no label at all, which differs from an empty one; blanks, trailing ones
  // included, are compared exactly.
  const std::pair<const char*, std::optional<std::string>> labels[] = {
      {"matrix_parameters", "|en|MATRIX GROUP SEL.     |de|MATRIXGRUPPENAUSW.  "},
      {"device_data", "|en|DEVICE DATA   |de|GERÄTE DATEN         "},
      {"hart_specific", "|en|HART OUTPUT   |de|HART AUSGANG         "},
      {"root_menu", "Online|fr|Exploitation|de|Online|kt|onnrainn"},
      {"__DDC__connection_menu", "Communication|de|Kommunikation"},
      {"INSERT_LANGUAGES_MENU", "INSERT LANGUAGES"},
      {"menu_Print_Online", std::nullopt},
      {"menu_Print_Offline", std::nullopt},
  };
  for (const auto& [name, label] : labels) EXPECT_EQ(host.BuildMenu(name)->Label(), label) << name;
}

TEST_F(Menus, UnknownNamesLeaveTheObjectUntouched) {
  // Wrong case, a leading or trailing blank, the empty name, names of non-menu items and the
  // skipped service number are all unknown as menu names.
  for (const char* name : {"__DDC__status_display", "root_Menu", " root_menu", "root_menu ", "", "tag", "DTMData",
                           "service_lv_14"}) {
    auto obj = std::make_shared<DDMenu>();
    obj->Label("untouched");
    const auto before = obj;
    // The call returns the very pointer it was given, with the label unchanged and the item list
    // still null.
    EXPECT_EQ(dm->ComputeMenuAttrs(stub, host, name, obj), before) << name;
    EXPECT_EQ(obj, before);
    EXPECT_EQ(obj->Label(), "untouched") << name;
    EXPECT_EQ(obj->Items(), nullptr) << name;
  }
  // No kernel call at all is made for any of these names, so they are rejected before any lookup.
  EXPECT_EQ(stub.calls, 0);
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(Menus, AMenuObjectOfNothingFailsOnlyAKnownName) {
  std::shared_ptr<DDMenu> none;
  // For an unknown name a null object is simply returned; only a known name needs the object and
  // throws HostError without it.
  EXPECT_EQ(dm->ComputeMenuAttrs(host, host, "root_Menu", none), nullptr);
  EXPECT_THAT([&] { dm->ComputeMenuAttrs(host, host, "root_menu", none); },
              testing::ThrowsMessage<HostError>(testing::StrEq("the host answered nothing for menu root_menu")));
}

// From the thirteen menus no other menu names, with every conditional item shown, the walk
// reaches all 42 menus; every item, reference items included, names a registered item of a kind
// a menu shows, and no menu lies on a path through itself.
TEST_F(Menus, TheWholeTreeHangsFromThirteenRootsWithoutCycles) {
  const Names roots = {"root_menu",      "UPLOAD_MENU_DTM", "menu_Print_Online",     "menu_Print_Offline",
                       "menuObserveTrend", "menu_Simulation", "__DDC__connection_menu", "menu_Diagnosis",
                       "menu_Header",    "menu_Reset",      "menu_Lock",             "INSERT_LANGUAGES_MENU",
                       "LinMenu_00_00"};
  // PrintActivate 1 makes every conditional item appear, SERVICE_MENU and parMeasuredValue
  // included.
  host.SetValue("PrintActivate", 1);

  std::set<std::string> reached;
  std::set<std::string> named_by_a_menu;
  std::vector<std::string> path;
  // Depth-first walk: path holds the chain of menus being built, and a menu shared by several
  // parents is built again on each visit, since reached is only recorded and never checked.
  std::function<void(const std::string&)> walk = [&](const std::string& name) {
    // An ASSERT inside the lambda returns from the current call only, so a cycle stops that branch
    // while the walk of its parent carries on.
    ASSERT_EQ(std::count(path.begin(), path.end(), name), 0) << name << " contains itself";
    path.push_back(name);
    reached.insert(name);
    const auto menu = host.BuildMenu(name);
    for (const auto& item : *menu->Items()) {
      ASSERT_NE(item->Item(), nullptr) << name;
      const auto& id = *item->Item();
      EXPECT_NE(host.Find(id.Name(), id.Kind()), nullptr) << name << " names " << id.Name() << " of kind " << id.Kind();
      // Inside the tree only variables, menus and methods are expected; edit displays do not
      // appear.
      EXPECT_TRUE(id.Kind() == kVariableKind || id.Kind() == kMenuKind || id.Kind() == kMethodKind) << id.Name();
      if (id.Kind() != kMenuKind) continue;
      named_by_a_menu.insert(id.Name());
      walk(id.Name());
    }
    path.pop_back();
  };
  for (const auto& root : roots) walk(root);

  std::set<std::string> catalogue;
  for (const auto& entry : ddc::menus::MenuCatalogue()) catalogue.insert(std::string(entry.name));
  // The menus reached must be exactly the catalogue: none missing and none extra.
  EXPECT_EQ(reached, catalogue);
  for (const auto& root : roots) EXPECT_EQ(named_by_a_menu.count(root), 0u) << root;
  // Since no root is named by a menu, named menus and roots together cover the catalogue, so 42
  // menus less 13 roots leaves 29 named ones.
  EXPECT_EQ(named_by_a_menu.size() + roots.size(), catalogue.size());
  EXPECT_TRUE(Diagnostics().empty());
}

}  // namespace

}  // namespace menus_test
