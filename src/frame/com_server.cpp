/*
 * Provides the exports of an in-process COM server. DllGetClassObject finds the class by its id in
 * a fixed table and hands out a ClassFactory bound to it. The factory's CreateInstance then calls
 * that class's create function. ServedObject counts the component's live objects, and
 * DllCanUnloadNow allows unloading only when that count is zero. Registration and unregistration
 * are passed on to the registry code.
 */
#include "frame/com_server.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "ddc/component.h"
#include "frame/registry.h"

namespace ddc::frame {

namespace {

// Atomic, so constructions and destructions on different threads don't lose counts.
std::atomic<long> alive_objects{0};

// release hands ownership to the caller. The cast to the interface before void* makes the pointer
// the interface's address, which may differ from the object's.
void* NewDataModel() { return static_cast<IDDDataModel*>(CreateDataModel().release()); }
void* NewKernelInformation() { return static_cast<IKernelInformation*>(CreateKernelInformation().release()); }

constexpr std::array kServedClasses{
    ServedClass{com::kDDDataModelClsid, "DDDataModel", com::kDDDataModelProgId, com::kIDDDataModelIid,
                com::kDDDataModelDefaultIid, &NewDataModel},
    ServedClass{com::kKernelInformationClsid, "KernelInformation", com::kKernelInformationProgId,
                com::kIKernelInformationIid, com::kKernelInformationDefaultIid, &NewKernelInformation},
};

const ServedClass* FindClass(const com::GUID& clsid) {
  const auto* found = std::find_if(kServedClasses.begin(), kServedClasses.end(),
                                   [&](const ServedClass& served) { return served.clsid == clsid; });
  return found == kServedClasses.end() ? nullptr : found;
}

// Stores a new object in *object; running out of memory is a result code, not an exception.
template <class Make>
com::HRESULT HandOut(void** object, Make make) {
  try {
    *object = make();
  } catch (const std::bad_alloc&) {
    return com::E_OUTOFMEMORY;
  }
  return com::S_OK;
}

// As a ServedObject the factory itself is counted, so DllCanUnloadNow answers S_FALSE while any
// factory is alive.
class ClassFactory final : public com::IClassFactory, private ServedObject {
 public:
  explicit ClassFactory(const ServedClass& served) : served_(served) {}

  com::HRESULT CreateInstance(const com::GUID* iid, void** object) override {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    if (iid == nullptr) return com::E_POINTER;
    // Three interface ids are accepted, and all get the same pointer from create.
    if (*iid != served_.iid && *iid != served_.default_iid && *iid != com::kIUnknownIid) return com::E_NOINTERFACE;
    return HandOut(object, served_.create);
  }

 private:
  const ServedClass& served_;
};

}  // namespace

ServedObject::ServedObject() noexcept { ++alive_objects; }
ServedObject::ServedObject(const ServedObject&) noexcept { ++alive_objects; }
ServedObject::~ServedObject() { --alive_objects; }
long ServedObject::AliveCount() { return alive_objects; }

std::span<const ServedClass> ServedClasses() { return kServedClasses; }

}  // namespace ddc::frame

using namespace ddc;

extern "C" com::HRESULT DllGetClassObject(const com::GUID* clsid, const com::GUID* iid, void** object) {
  if (object == nullptr) return com::E_POINTER;
  *object = nullptr;
  if (clsid == nullptr || iid == nullptr) return com::E_POINTER;
  const frame::ServedClass* served = frame::FindClass(*clsid);
  if (served == nullptr) return com::CLASS_E_CLASSNOTAVAILABLE;
  if (*iid != com::kIClassFactoryIid && *iid != com::kIUnknownIid) return com::E_NOINTERFACE;
  return frame::HandOut(object, [served]() -> void* {
    return static_cast<com::IClassFactory*>(new frame::ClassFactory(*served));
  });
}

extern "C" com::HRESULT DllCanUnloadNow() {
  return frame::ServedObject::AliveCount() == 0 ? com::S_OK : com::S_FALSE;
}

extern "C" com::HRESULT DllRegisterServer() { return frame::WriteRegistration(); }

extern "C" com::HRESULT DllUnregisterServer() { return frame::RemoveRegistration(); }
