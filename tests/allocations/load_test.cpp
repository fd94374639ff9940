// Loading the component allocates nothing on the heap: its definitions are static data or are
// built on first use. This program has its own operator new, so it must not link the component.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>

#include "allocation_counter.h"
#include "ddc/com.h"

namespace {

namespace com = ddc::com;
using ddc::test::ThreadAllocations;

TEST(LoadingTheComponent, AllocatesNothingUntilTheHostAsksForSomething) {
  const auto before_load = ThreadAllocations();
  void* library = dlopen(DDC_LOADABLE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  const auto load = ThreadAllocations() - before_load;
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(load.count, 0u) << load.bytes << " bytes";

  // The count reaches into the library: its class factory is a heap object.
  const auto get_class_object =
      reinterpret_cast<com::DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
  ASSERT_NE(get_class_object, nullptr);
  void* factory = nullptr;
  const auto before_factory = ThreadAllocations();
  ASSERT_EQ(get_class_object(&com::kDDDataModelClsid, &com::kIClassFactoryIid, &factory), com::S_OK);
  EXPECT_GT((ThreadAllocations() - before_factory).count, 0u);
  delete static_cast<com::IClassFactory*>(factory);
}

}  // namespace
