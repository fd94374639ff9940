// Registration and dispatch of the whole catalogue.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "ddc/component.h"
#include "ddc/host/host.h"

namespace registration_test {

namespace {

using namespace ddc::host;

// A component model that only keeps what registration hands it.
class ListModel : public IDDComponentModel {
 public:
  // Items returns the same list on every call, so whatever each Init step registers stays in it
  // and the tests read it back afterwards.
  std::shared_ptr<DDItemList> Items() override { return items_; }
  std::shared_ptr<DDDiagnostics> Diagnostics() override { return diagnostics_; }
  // Returns null for any method and name; nothing in these tests asks for method services.
  std::shared_ptr<DDMethodServices> MethodServices(const std::shared_ptr<DDMethod>&, const std::string&) override {
    return nullptr;
  }

 private:
  std::shared_ptr<DDItemList> items_ = std::make_shared<DDItemList>();
  std::shared_ptr<DDDiagnostics> diagnostics_ = std::make_shared<DDDiagnostics>();
};

// Each test builds its own Registered, so the model and both lists start empty and counts are not
// carried between tests.
struct Registered {
  ListModel model;
  DDRegistrationList commands;
  DDRegistrationList relations;
  std::unique_ptr<ddc::IDDDataModel> dm = ddc::CreateDataModel();

  // The same model and lists go through every step, and the call order fixes the positions tested
  // below: kind 0 at 0–320, kind 1 at 321–346, kind 2 at 347–388, kind 4 at 389–403, kinds 6 and 5
  // at 404–419, kind 8 at 420–428 and kind 9 at 429–442.
  void InitAll() {
    dm->InitVariables(model, commands, relations);
    dm->InitCommands(model, commands, relations);
    dm->InitMenus(model, commands, relations);
    dm->InitEditDisplays(model, commands, relations);
    dm->InitMethods(model, commands, relations);
    dm->InitRelations(model, commands, relations);
    dm->InitArrays(model, commands, relations);
    dm->InitCollections(model, commands, relations);
  }
  // Returns the identity of the item at position i in registration order; the tests only pass
  // positions below the count they have already checked.
  const DDItemId& At(std::size_t i) { return *model.Items()->Item(i)->Id(); }
};

TEST(Registration, RegistersAll443ItemsByKindInOrder) {
  Registered r;
  r.InitAll();
  // ASSERT stops the test here when the count is wrong, so the probes below never index past the
  // list.
  ASSERT_EQ(r.model.Items()->Count(), 443u);
  std::map<std::int32_t, int> per_kind;
  for (const auto& item : *r.model.Items()) ++per_kind[item->Id()->Kind()];
  // The counts add up to the total: 321 + 26 + 42 + 15 + 14 + 2 + 9 + 14 = 443; kinds 3 and 7 do
  // not appear.
  EXPECT_EQ(per_kind, (std::map<std::int32_t, int>{{0, 321}, {1, 26}, {2, 42}, {4, 15}, {5, 14}, {6, 2}, {8, 9}, {9, 14}}));

  struct Probe { std::size_t position; const char* name; std::int32_t kind; };
  // Most probes sit on the first or last position of a block, so a block that grows, shrinks or
  // moves by one item changes the name found there.
  for (const auto& p : std::initializer_list<Probe>{
           {0, "unique_device_type_code", 0}, {56, "dummy_float", 0}, {57, "parMeasuredValue", 0},
           {81, "parMeasuredDistanceKRX", 0}, {208, "parMeasuredDistance", 0}, {216, "parDownloadMode", 0},
           {217, "variable_array_index", 0}, {231, "LEInputLevelManual_1_0", 0}, {262, "LEInputLevelManual_1_31", 0},
           {263, "LE_InputVolume_1_0", 0}, {294, "LE_InputVolume_1_31", 0}, {295, "TofDeviceType", 0},
           {320, "__DDC__DTM_is_online", 0}, {321, "read_unique_identifier", 1}, {346, "write_index_parameter", 1},
           {347, "CALIBRATION", 2}, {368, "service_lv_13", 2}, {369, "service_lv_15", 2}, {388, "LinMenu_00_00", 2},
           {389, "post_read_parStartMappingRecord", 4}, {403, "set__DDC__DTM_is_online", 4},
           {404, "parCustomerUnit_relation", 6}, {406, "parOperationMode_refresh", 5}, {419, "parDistanceUnit_refresh", 5},
           {420, "hart_var", 8}, {428, "YValue_00_00_com", 8}, {429, "meas_val_unit", 9},
           {442, "LinearisationVariables_00_00", 9}}) {
    EXPECT_EQ(r.At(p.position).Name(), p.name) << "position " << p.position;
    EXPECT_EQ(r.At(p.position).Kind(), p.kind) << p.name;
  }
}

TEST(Registration, CommandAndRelationListsHoldOnlyTheirKindsInOrder) {
  Registered r;
  r.InitAll();
  // 26 matches the kind 1 count in the whole model, so every command lands in this list.
  ASSERT_EQ(r.commands.Count(), 26u);
  EXPECT_EQ(r.commands.Item(0)->Name(), "read_unique_identifier");
  EXPECT_EQ(r.commands.Item(23)->Name(), "read_display_format");
  EXPECT_EQ(r.commands.Item(25)->Name(), "write_index_parameter");
  for (const auto& id : r.commands) EXPECT_EQ(id->Kind(), kCommandKind);
  // 16 relations are the 2 unit relations followed by 14 refresh relations, in the same order as
  // at positions 404–419 of the model.
  ASSERT_EQ(r.relations.Count(), 16u);
  EXPECT_EQ(r.relations.Item(0)->Name(), "parCustomerUnit_relation");
  EXPECT_EQ(r.relations.Item(1)->Kind(), kUnitRelationKind);
  EXPECT_EQ(r.relations.Item(2)->Name(), "parOperationMode_refresh");
  EXPECT_EQ(r.relations.Item(15)->Name(), "parDistanceUnit_refresh");
  for (std::size_t i = 2; i < 16; ++i) EXPECT_EQ(r.relations.Item(i)->Kind(), kRefreshRelationKind);
  // The identity in the registration list is the item's own.
  EXPECT_EQ(r.commands.Item(0), r.model.Items()->Item(321)->Id());
}

// InitEditDisplays alone adds no item, while a second InitCommands appends another 26 commands, so
// registration does not skip names it has already seen.
TEST(Registration, EditDisplaysRegisterNothingAndASecondInitRegistersAgain) {
  Registered r;
  r.dm->InitEditDisplays(r.model, r.commands, r.relations);
  EXPECT_EQ(r.model.Items()->Count(), 0u);
  r.dm->InitCommands(r.model, r.commands, r.relations);
  r.dm->InitCommands(r.model, r.commands, r.relations);
  EXPECT_EQ(r.model.Items()->Count(), 52u);
  EXPECT_EQ(r.commands.Count(), 52u);
  EXPECT_EQ(r.At(26).Name(), "read_unique_identifier");
  // Compares pointers: the second pass creates new item objects rather than reusing the first
  // ones.
  EXPECT_NE(r.model.Items()->Item(0), r.model.Items()->Item(26));
  EXPECT_EQ(r.relations.Count(), 0u);
}

// Each As conversion succeeds when the item is of that kind; asking for another kind throws
// HostError.
TEST(Registration, ItemsAreOfTheirKindsHostObjects) {
  Registered r;
  r.InitAll();
  EXPECT_NO_THROW(r.model.Items()->Item(0)->AsVariable());
  EXPECT_NO_THROW(r.model.Items()->Item(321)->AsCommand());
  EXPECT_NO_THROW(r.model.Items()->Item(404)->AsUnitRelation());
  EXPECT_NO_THROW(r.model.Items()->Item(406)->AsRefreshRelation());
  EXPECT_NO_THROW(r.model.Items()->Item(442)->AsCollection());
  EXPECT_THROW(r.model.Items()->Item(0)->AsMethod(), HostError);
}

}  // namespace

}  // namespace registration_test
