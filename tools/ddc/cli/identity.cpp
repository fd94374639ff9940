/*
 * Prints the identity answers of the component, each one quoted under a label padded to 20
 * columns, and can also write its two icons as BMP files. RunIdentity asks one kernel information
 * object for the names, paths, version and twelve standard menu entries. With a folder, it then
 * creates that folder and writes each icon that is present.
 */
#include "identity.h"

#include <iomanip>
#include <string>

#include "ddc/component.h"
#include "tools/ddc/view/bmp.h"
#include "tools/ddc/view/json_export.h"

namespace ddc::tool {

namespace {

constexpr std::int32_t kStdMenuEntries = 12;

std::ostream& Field(std::ostream& out, const std::string& what) {
  // The label is padded to 20 columns with its colon: "device name:" is 12 characters, so 8 spaces
  // follow it.
  return out << std::left << std::setw(20) << what + ":";
}

// Quoted, so empty answers and leading spaces stay visible.
void PrintAnswer(const std::string& what, const std::string& answer, std::ostream& out) {
  Field(out, what) << Serialize(Json(answer)) << '\n';
}

void WriteIcon(const std::shared_ptr<Picture>& icon, const std::filesystem::path& path, const std::string& what,
               std::ostream& out) {
  // A missing icon prints "none" and writes no file.
  if (!icon) {
    Field(out, what) << "none\n";
    return;
  }
  WriteBmp(path, *icon);
  Field(out, what) << path.string() << " (" << icon->width << "x" << icon->height << ")\n";
}

}  // namespace

void RunIdentity(const std::optional<std::filesystem::path>& icon_dir, std::ostream& out) {
  const auto info = CreateKernelInformation();
  PrintAnswer("device name", info->DeviceName(), out);
  PrintAnswer("description", info->DeviceDescription(), out);
  PrintAnswer("manufacturer", info->ManufacturerName(), out);
  PrintAnswer("local version", info->GetLocalVersion(), out);
  PrintAnswer("server name", info->ServerName(), out);
  PrintAnswer("server path", info->ServerPath(), out);
  PrintAnswer("help file", info->ExternalHelpFile(), out);
  // Asks for the entries by id, 1 to 12 inclusive.
  for (std::int32_t id = 1; id <= kStdMenuEntries; ++id)
    PrintAnswer("std menu entry " + std::to_string(id), info->StdMenuEntry(id), out);
  if (!icon_dir) return;
  // The folder is created before either icon is written; nothing is created without --icons.
  std::filesystem::create_directories(*icon_dir);
  WriteIcon(info->ManufacturerIcon(), *icon_dir / "manufacturer.bmp", "manufacturer icon", out);
  WriteIcon(info->DeviceIcon(), *icon_dir / "device.bmp", "device icon", out);
}

}  // namespace ddc::tool
