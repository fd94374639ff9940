// Loads the installed component as a host does, registers its catalogue in the reference host and
// computes one variable.

#include <dlfcn.h>

#include <iostream>
#include <memory>

#include "ddc/com.h"
#include "host/reference_host.h"

int main() {
  // DDC_COMPONENT names the library to open. RTLD_NOW resolves every symbol while loading, so an
  // unresolved dependency fails at this call.
  void* library = dlopen(DDC_COMPONENT, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::cerr << dlerror() << '\n';
    return 1;
  }
  const auto get_class_object =
      reinterpret_cast<ddc::com::DllGetClassObjectFn>(dlsym(library, "DllGetClassObject"));
  void* factory = nullptr;
  void* object = nullptr;
  // Each failure has its own exit code: 1 when loading fails, 2 when getting the factory fails, 3
  // when creating the instance fails.
  if (get_class_object(&ddc::com::kDDDataModelClsid, &ddc::com::kIClassFactoryIid, &factory) != ddc::com::S_OK)
    return 2;
  std::unique_ptr<ddc::com::IClassFactory> owner(static_cast<ddc::com::IClassFactory*>(factory));
  if (owner->CreateInstance(&ddc::com::kIDDDataModelIid, &object) != ddc::com::S_OK) return 3;
  std::unique_ptr<ddc::IDDDataModel> model(static_cast<ddc::IDDDataModel*>(object));

  // The host is built around the loaded model. It prints the item count and a label, which shows
  // that registration and variable building both worked across the library boundary.
  ddc::refhost::ReferenceHost host(*model);
  std::cout << host.Items()->Count() << " items; parOperationCode: " << *host.BuildVariable("parOperationCode")->Label()
            << '\n';
  return 0;
}
