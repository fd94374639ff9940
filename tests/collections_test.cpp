// Collections: their members, the primary-variable record, and the tree through which the
// host's table editor finds the linearisation table.

#include "relations/collections.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "member_checks.h"
#include "reference_host_fixture.h"
#include "untouchable_host.h"

namespace collections_test {

namespace {

using namespace ddc::host;

// Member asks the host to resolve a member by name and may return null. MemberEntry scans the
// built member list for the entry itself, which is the only way to read an entry's description.
class Collections : public ddc::test::WithReferenceHost {
 protected:
  std::shared_ptr<DDItem> Member(const std::shared_ptr<DDCollection>& collection, const std::string& member) {
    return host.GetCollectionMember(*collection, member);
  }
  std::shared_ptr<DDCollectionMember> MemberEntry(const std::string& collection, const std::string& member) {
    const auto built = host.BuildCollection(collection);
    // The member list is dereferenced without a check; the first entry whose name matches is
    // returned, and nullptr if none does.
    for (const auto& m : *built->Members())
      if (m->Name() == member) return m;
    return nullptr;
  }
};

TEST_F(Collections, EveryMemberNamesARegisteredItemOfItsKindOnce) {
  for (const auto& entry : ddc::relations::CollectionCatalogue()) {
    const std::string name(entry.name);
    const auto collection = host.BuildCollection(name);
    ASSERT_TRUE(collection->Members()) << name;
    EXPECT_GT(collection->Members()->Count(), 0u) << name;
    // A repeated member name fails the insert, and the test reports the repeat.
    std::set<std::string> seen;
    for (const auto& member : *collection->Members()) {
      ASSERT_TRUE(member->Name()) << name;
      EXPECT_TRUE(seen.insert(*member->Name()).second) << name << " repeats member " << *member->Name();
      ddc::test::ExpectSoundReference(host, *member, name);
      // Every member's help is an empty string, not unset.
      EXPECT_EQ(member->Help(), "") << name;
    }
  }
}

// Several members resolve to the same item: both unit members go to parCustomerUnit, and both
// range values go to dummy_float.
TEST_F(Collections, PrimaryVariableRecord) {
  const auto pv = host.BuildCollection("var_collection_level_1");
  EXPECT_EQ(pv->Label(), "Lvl|fr|Niveau|de|Füllstand|kt|reberu");
  ASSERT_EQ(pv->Members()->Count(), 15u);
  for (const auto& [member, item] : std::vector<std::pair<std::string, std::string>>{
           {"DIGITAL_UNITS", "parCustomerUnit"},
           {"RANGE_UNITS", "parCustomerUnit"},
           {"UPPER_RANGE_VALUE", "dummy_float"},
           {"LOWER_RANGE_VALUE", "dummy_float"},
           {"DIGITAL_VALUE", "parMeasuredValue"},
           {"ANALOG_VALUE", "parCurrentOutput"},
           {"SENSOR_UNITS", "parDistanceUnit"},
       }) {
    const auto resolved = Member(pv, member);
    ASSERT_TRUE(resolved) << member;
    EXPECT_EQ(*resolved->Id(), *NewItemId(item, kVariableKind)) << member;
  }
  // A member description can be empty, a literal, shared with another collection's entry, or equal
  // to a variable's label.
  EXPECT_EQ(MemberEntry("var_collection_level_1", "DIGITAL_VALUE")->Description(), "");
  EXPECT_EQ(MemberEntry("var_collection_level_1", "PERCENT_RANGE")->Description(), "%-RANGE");
  EXPECT_EQ(MemberEntry("var_collection_level_1", "DIGITAL_UNITS")->Description(),
            MemberEntry("meas_val_unit", "Units")->Description());
  EXPECT_EQ(MemberEntry("var_collection_level_1", "TRANSFER_FUNCTION")->Description(),
            host.BuildVariable("output_transfer_function")->Label());
  // Member lookup is case-sensitive, so the lower-case name resolves to nothing.
  EXPECT_EQ(Member(pv, "digital_value"), nullptr);
}

TEST_F(Collections, SmallCollections) {
  EXPECT_EQ(host.BuildCollection("meas_val_unit")->Label(), "MEAS_VAL_UNIT");
  EXPECT_EQ(Member(host.BuildCollection("meas_val_unit"), "VALUE")->Id()->Name(), "parMeasuredValue");
  const auto dtm = host.BuildCollection("DTMData");
  // DTMData has no label at all, while MEAS_VAL_UNIT's label matches its name in upper case.
  EXPECT_FALSE(dtm->Label());
  EXPECT_EQ(Member(dtm, "TAG")->Id()->Name(), "tag");
  EXPECT_EQ(Member(dtm, "ADDRESSNr")->Id()->Name(), "polling_address");
  EXPECT_EQ(
      MemberEntry("col_Linearisation", "Linearisation")->Description(),
      "|en|linearisation|de|Linearisierung|fr|Linêarisation|es|Linearisierung|it|Linearizzazione|nl|linearisatie");
}

// The editor starts from the four top collections and follows member names to the table's
// menu, methods, point arrays and variables.
TEST_F(Collections, TheTableEditorFindsEverythingThroughTheTree) {
  // Starts from the built top collection and resolves each name inside the current item as a
  // collection. It returns a default id as soon as a step finds nothing, so a broken path fails by
  // mismatch instead of dereferencing null.
  const auto walk = [&](const std::string& top, std::vector<std::string> path) {
    std::shared_ptr<DDItem> item = host.BuildCollection(top);
    for (const auto& member : path) {
      item = Member(item->AsCollection(), member);
      if (!item) return DDItemId();
    }
    return *item->Id();
  };
  // Menus, tables and variables nest differently: menus are two levels deep, methods three, tables
  // two with an array at the end, and variables three.
  EXPECT_EQ(walk("LinearisationMenus", {"DDLin_00", "DDLin_00"}), *NewItemId("LinMenu_00_00", kMenuKind));
  EXPECT_EQ(walk("LinearisationMethods", {"DDLin_00", "DDLin_00", "DDLin_WriteTable"}),
            *NewItemId("WriteTableToDevice_StdLin", kMethodKind));
  EXPECT_EQ(walk("LinearisationMethods", {"DDLin_00", "DDLin_00", "DDLin_ReadTable"}),
            *NewItemId("ReadTableFromDevice_StdLin", kMethodKind));
  EXPECT_EQ(walk("LinearisationTables", {"DDLin_00", "DDLin_XValArr_00"}), *NewItemId("XValue_00_00", kArrayKind));
  EXPECT_EQ(walk("LinearisationTables", {"DDLin_00", "DDLin_YValArr_00"}), *NewItemId("YValue_00_00", kArrayKind));
  EXPECT_EQ(walk("LinearisationVariables", {"DDLin_00", "DDLin_00", "DDLin_OutputUnit"}),
            *NewItemId("parLocalCustomerUnit_StdLin", kVariableKind));

  const auto variables = host.BuildCollection("LinearisationVariables_00_00");
  EXPECT_EQ(variables->Label(), "Lin-Variables");
  // 21 members; two of the names below resolve to the same callback variable.
  EXPECT_EQ(variables->Members()->Count(), 21u);
  EXPECT_EQ(Member(variables, "DDLin_StatusCB")->Id()->Name(), "StatusCallback_StdLin");
  EXPECT_EQ(Member(variables, "DDLin_Availability")->Id()->Name(), "StatusCallback_StdLin");
  EXPECT_EQ(Member(variables, "DD_DeviceSerialNumber")->Id()->Name(), "parSerialNumber");
}

// Names of other kinds, a different capitalisation, a leading space and the empty string all
// return the same object and leave it without label or members.
TEST(CollectionDispatch, WrongKindOrUnknownNameLeavesTheObjectAlone) {
  ddc::test::UntouchableHost host;
  auto dm = ddc::CreateDataModel();
  for (const char* name : {"LinMenu_00_00", "dynamic_variables", "dtmdata", " DTMData", ""}) {
    auto collection = std::make_shared<DDCollection>();
    EXPECT_EQ(dm->ComputeCollectionAttrs(host, host, name, collection), collection) << name;
    EXPECT_FALSE(collection->Label() || collection->Members()) << name;
  }
  auto collection = std::make_shared<DDCollection>();
  // LinMenu_00 builds with an untouchable host, and its first member refers to a menu, not a
  // variable.
  EXPECT_NO_THROW(dm->ComputeCollectionAttrs(host, host, "LinMenu_00", collection)) << "collections read nothing";
  EXPECT_EQ(collection->Members()->Item(0)->Item()->Kind(), kMenuKind);
}

}  // namespace

}  // namespace collections_test
