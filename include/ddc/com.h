#pragma once
// The binary interface of the loadable component: class identities, result codes, the class
// factory and the four exported entry points, in the shape of an in-process COM server.
//
// Ownership: whatever the component hands out (a class factory, an IDDDataModel, an
// IKernelInformation) belongs to the caller, who destroys it with delete through the interface
// it was handed out as. The library may be unloaded once DllCanUnloadNow returns S_OK.

#include <cstdint>

#include "ddc/IDDDataModel.h"
#include "ddc/IKernelInformation.h"
#include "ddc/export.h"

namespace ddc::com {

// Standard in-memory layout: Data1..Data3 in host byte order, Data4 as written.
struct GUID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201u);

// The component's own identities.
inline constexpr GUID kTypeLibraryId{0xA71F9862, 0xDEE9, 0x4E54, {0xBC, 0xB3, 0xE9, 0x53, 0x31, 0xCC, 0xA7, 0x59}};
inline constexpr GUID kDDDataModelClsid{0x48A065DB, 0x037E, 0x45F6, {0x95, 0x04, 0xCB, 0x64, 0x8B, 0xAE, 0x2E, 0x38}};
inline constexpr GUID kDDDataModelDefaultIid{0x0B917EC5, 0x79B4, 0x41CC,
                                             {0xA7, 0x6F, 0x19, 0x5A, 0x5F, 0xB3, 0xFC, 0x78}};
inline constexpr GUID kKernelInformationClsid{0xF7F3E022, 0x0FAF, 0x48A1,
                                              {0xB4, 0x47, 0x6B, 0x79, 0x63, 0xE9, 0xFA, 0xB9}};
inline constexpr GUID kKernelInformationDefaultIid{0xE1D45977, 0x0EE7, 0x4C27,
                                                   {0xB2, 0xBB, 0x97, 0x29, 0xB0, 0x4D, 0x5C, 0xA2}};

// The host's identities: its two interfaces and the type library that defines them.
inline constexpr GUID kIDDDataModelIid{0xA2BFC9E3, 0x753C, 0x4753, {0x97, 0x83, 0x14, 0x1C, 0xAB, 0x74, 0x46, 0x11}};
inline constexpr GUID kIKernelInformationIid{0x4D50156D, 0x83C6, 0x443F,
                                             {0x9E, 0x64, 0xEA, 0x9E, 0x2C, 0xF0, 0xCB, 0x36}};
inline constexpr GUID kHostTypeLibraryId{0x5E86A626, 0x92F9, 0x11D4, {0x80, 0xF3, 0x00, 0xE0, 0x29, 0x12, 0x21, 0xF9}};

inline constexpr GUID kIUnknownIid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIClassFactoryIid{0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

inline constexpr const char* kDDDataModelProgId = "DDCKQT_HX7100102.DDDataModel";
inline constexpr const char* kKernelInformationProgId = "DDCKQT_HX7100102.KernelInformation";

// Makes the objects of one class. CreateInstance stores in *object a new IDDDataModel* or
// IKernelInformation*, asked for by that interface's identity, by the class's default
// interface (_DDDataModel, _KernelInformation) or by IUnknown; any other is E_NOINTERFACE.
class IClassFactory {
 public:
  virtual ~IClassFactory() = default;
  virtual HRESULT CreateInstance(const GUID* iid, void** object) = 0;
};

// Signatures of the entry points, for hosts that look them up at run time.
using DllGetClassObjectFn = HRESULT (*)(const GUID* clsid, const GUID* iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace ddc::com

extern "C" {

// *object receives a new IClassFactory* for clsid; iid must be kIClassFactoryIid or kIUnknownIid.
DDC_EXPORT ddc::com::HRESULT DllGetClassObject(const ddc::com::GUID* clsid, const ddc::com::GUID* iid,
                                               void** object);
// S_OK when no object of the component is alive, else S_FALSE. The library is linked to stay
// loaded once opened, so host objects made inside it outlive a dlclose safely.
DDC_EXPORT ddc::com::HRESULT DllCanUnloadNow();
// Write or remove the registration record of both classes in the registry folder:
// $DDC_REGISTRY_DIR, else $XDG_DATA_HOME/ddc/registry, else $HOME/.local/share/ddc/registry.
// Failure is SELFREG_E_CLASS; removing an absent record is S_OK.
DDC_EXPORT ddc::com::HRESULT DllRegisterServer();
DDC_EXPORT ddc::com::HRESULT DllUnregisterServer();
}
