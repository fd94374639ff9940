/*
 * Answers the host's questions about the device from fixed data. Names, description, version and
 * server file name are copied from literals, and the icons come from the decoded pictures. The
 * server path is the folder of the file the loader mapped. Standard menu IDs map through a fixed
 * table, extended menus are absent, and CreateKernelInformation hands out a new instance.
 */
#include "frame/kernel_information.h"

#include <array>
#include <string_view>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "frame/icons.h"
#include "frame/loaded_file.h"

namespace ddc::frame {

namespace {

constexpr std::string_view kDeviceName = "Sondaris S / KRX 53x / V1.02";
constexpr std::string_view kDeviceDescription = "Level (Microwave)";
constexpr std::string_view kManufacturerName = "Brenholt+Marr";
// The leading space is part of the value and is returned unchanged.
constexpr std::string_view kLocalVersion = " 1.4.188.39";
// The name hosts know the component by, kept from its original platform.
constexpr std::string_view kServerName = "DDCKQT_HX7100102.dll";

// The menu behind each of the host's standard menu functions, by MenuId 0..12.
constexpr std::array<std::string_view, 13> kStdMenuEntries{
    "",                             // 0: no function
    names::UPLOAD_MENU_DTM,         // 1
    names::UPLOAD_MENU_DTM,         // 2
    names::menu_Print_Online,       // 3
    names::menuObserveTrend,        // 4
    names::menuObserveTrend,        // 5
    "__DDC__status_display",        // 6
    "",                             // 7
    "",                             // 8
    "",                             // 9
    "",                             // 10
    names::menu_Simulation,         // 11
    names::__DDC__connection_menu,  // 12
};

}  // namespace

std::string KernelInformation::DeviceDescription() const { return std::string(kDeviceDescription); }

std::shared_ptr<Picture> KernelInformation::DeviceIcon() const { return DevicePicture(); }

std::string KernelInformation::DeviceName() const { return std::string(kDeviceName); }

std::string KernelInformation::ExternalHelpFile() const { return {}; }

// No extended menu entries.
std::int32_t KernelInformation::ExtMenuEntry(std::int32_t) const { return 0; }

// Leaves all three output parameters exactly as the caller passed them.
void KernelInformation::GetExtMenuDescription(std::int32_t, std::int32_t&, std::string&, std::string&) const {}

std::string KernelInformation::GetLocalVersion() const { return std::string(kLocalVersion); }

std::shared_ptr<Picture> KernelInformation::ManufacturerIcon() const { return ManufacturerEmblem(); }

std::string KernelInformation::ManufacturerName() const { return std::string(kManufacturerName); }

std::string KernelInformation::ServerName() const { return std::string(kServerName); }

// The folder holding the loaded file, for example /a/b for /a/b/x.so. LoadedFile is resolved once,
// so every call gives the same answer.
std::string KernelInformation::ServerPath() const { return LoadedFile().parent_path().string(); }

// Checks the range before indexing: -1 or 13 gives an empty string, the same answer as the unused
// entries 0 and 7 to 10.
std::string KernelInformation::StdMenuEntry(std::int32_t menu_id) const {
  if (menu_id < 0 || static_cast<std::size_t>(menu_id) >= kStdMenuEntries.size()) return {};
  return std::string(kStdMenuEntries[static_cast<std::size_t>(menu_id)]);
}

}  // namespace ddc::frame

namespace ddc {

// The caller gets sole ownership of a new object, which holds no state of its own.
std::unique_ptr<IKernelInformation> CreateKernelInformation() { return std::make_unique<frame::KernelInformation>(); }

}  // namespace ddc
