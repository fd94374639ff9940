// Dispatch by exact name: what an unknown, mis-cased or padded name does, and the operations
// that never reach a builder.

#include <gtest/gtest.h>

#include "ddc/component.h"
#include "ddc/host/host.h"
#include "host/reference_host.h"
#include "tools/ddc/view/json_export.h"
#include "untouchable_host.h"

namespace dispatch_test {

namespace {

using namespace ddc::host;

// Each test gets a fresh UntouchableHost, passed as both host arguments of every call, and a new
// data model.
class Dispatch : public ::testing::Test {
 protected:
  ddc::test::UntouchableHost host;
  std::unique_ptr<ddc::IDDDataModel> dm = ddc::CreateDataModel();
};

// Each name is an existing name with its case changed or a space added, the empty string, or no
// name at all. None may reach a builder, so the call hands back the same pointer and leaves the
// label, the single class index 3 and the unset type kind as they were.
TEST_F(Dispatch, NamesMatchExactlyOrNotAtAll) {
  for (const char* name : {"PARTANKSHAPE", "parOperationcode", " parOperationCode", "parOperationCode ", "",
                           "nosuchvariable", "read_pv"}) {
    auto obj = std::make_shared<DDVariable>();
    obj->Label("untouched");
    obj->ClassSet()->Item(3, true);
    // Copies the shared_ptr, so the checks that follow compare identity, not contents.
    auto before = obj;
    EXPECT_EQ(dm->ComputeVarAttrs(host, host, name, obj), before) << name;
    EXPECT_EQ(obj, before);
    EXPECT_EQ(obj->Label(), "untouched") << name;
    EXPECT_EQ(obj->ClassSet()->SetIndices(), std::vector<std::int32_t>{3}) << name;
    EXPECT_FALSE(obj->Type()->Kind()) << name;
  }
}

// With no builder for the name, validity falls back to the object's own Valid flag. Both flag
// values are tried, so an answer that never changes cannot pass.
TEST_F(Dispatch, UnmatchedValidityReturnsTheObjectsOwnFlag) {
  for (bool flag : {true, false}) {
    auto var = std::make_shared<DDVariable>();
    var->Valid(flag);
    EXPECT_EQ(dm->ComputeVarValidity(host, host, "nosuchvariable", var), flag);
    auto method = std::make_shared<DDMethod>();
    method->Valid(flag);
    EXPECT_EQ(dm->ComputeMethodValidity(host, host, "nosuchmethod", method), flag);
  }
}

// A DDMenu held as a DDItem. Neither operation has items to build, so each returns the pointer it
// was given.
TEST_F(Dispatch, OperationsWithoutItemsLeaveObjUntouched) {
  std::shared_ptr<DDItem> display = std::make_shared<DDMenu>();
  auto same = display;
  EXPECT_EQ(dm->ComputeEditDisplayAttrs(host, host, "CALIBRATION", display), same);
  EXPECT_EQ(dm->ComputeWriteAsOneSpecifier(host, host, "parReset_refresh", display), same);
  EXPECT_EQ(display, same);
}

// An unknown body neither throws nor sets in_abort.
TEST_F(Dispatch, UnknownMethodBodyMakesNoHostCall) {
  auto obj = std::make_shared<DDMethod>();
  bool in_abort = false;
  EXPECT_NO_THROW(dm->ExecuteMethodBody(host, host, "WriteTableToDevice_stdlin", obj, in_abort));
  EXPECT_FALSE(in_abort);
}

// EXPECT_NE compares pointers: two calls must return two distinct objects, each with no label and
// no members.
TEST_F(Dispatch, CompilerAttributesAreANewEmptyCollectionEachCall) {
  auto first = dm->GetCompilerAttrs();
  auto second = dm->GetCompilerAttrs();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_FALSE(first->Label());
  EXPECT_FALSE(first->Members());
}

// The type comes with every other attribute: the whole object state is the same either way.
TEST(DispatchWithHost, VarTypeBuildsExactlyWhatVarAttrsBuilds) {
  // The operation code is set to 100 before any build, so builds that look it up see the same
  // value for both objects.
  auto dm = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*dm);
  host.SetValue("parOperationCode", 100);
  for (const char* name : {"parOperationCode", "device_status", "parMeasuredValue", "write_protect"}) {
    auto by_attrs = std::make_shared<DDVariable>();
    auto by_type = std::make_shared<DDVariable>();
    dm->ComputeVarAttrs(host, host, name, by_attrs);
    EXPECT_EQ(dm->ComputeVarType(host, host, name, by_type), by_type);
    // The JSON export covers the whole object, so every attribute, not only the type, must match.
    EXPECT_EQ(ddc::tool::ToJson(*by_type, true), ddc::tool::ToJson(*by_attrs, true)) << name;
    EXPECT_TRUE(by_type->Label()) << name;
  }
}

}  // namespace

}  // namespace dispatch_test
