#include "frame/registry.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "frame/com_server.h"
#include "frame/loaded_file.h"

// The record is one plain-text file per server, <folder>/DDCKQT_HX7100102.ini, with a section
// per class named by its CLSID in registry form:
//
//   [{48A065DB-037E-45F6-9504-CB648BAE2E38}]
//   Class=DDDataModel
//   ProgID=DDCKQT_HX7100102.DDDataModel
//   InprocServer=/usr/lib/ddc/DDCKQT_HX7100102.so
//   ThreadingModel=Apartment
//   TypeLib={A71F9862-DEE9-4E54-BCB3-E95331CCA759}
//
//   [{F7F3E022-0FAF-48A1-B447-6B7963E9FAB9}]
//   Class=KernelInformation
//   ...
//
// The folder is $DDC_REGISTRY_DIR, else $XDG_DATA_HOME/ddc/registry, else
// $HOME/.local/share/ddc/registry; a relative $DDC_REGISTRY_DIR or $XDG_DATA_HOME is ignored.
// The record is written whole to a temporary file and renamed into place, so a reader never sees
// half of it.

namespace ddc::frame {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordName = "DDCKQT_HX7100102.ini";

const char* NonEmptyVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// A relative folder would depend on the working directory of whoever registers; like a relative
// XDG_DATA_HOME (invalid by the base-directory rules) it is ignored.
const char* AbsoluteVariable(const char* name) {
  const char* value = NonEmptyVariable(name);
  return value != nullptr && fs::path(value).is_absolute() ? value : nullptr;
}

std::optional<fs::path> RegistryFolder() {
  if (const char* folder = AbsoluteVariable("DDC_REGISTRY_DIR")) return fs::path(folder);
  if (const char* data = AbsoluteVariable("XDG_DATA_HOME")) return fs::path(data) / "ddc" / "registry";
  if (const char* home = NonEmptyVariable("HOME")) return fs::path(home) / ".local" / "share" / "ddc" / "registry";
  return std::nullopt;
}

std::string RegistryForm(const com::GUID& guid) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1, guid.data2,
                guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3], guid.data4[4], guid.data4[5],
                guid.data4[6], guid.data4[7]);
  return text;
}

std::string RecordText(const fs::path& library) {
  std::string text;
  for (const ServedClass& served : ServedClasses()) {
    if (!text.empty()) text += '\n';
    text += "[" + RegistryForm(served.clsid) + "]\n";
    text += std::string("Class=") + served.name + "\n";
    text += std::string("ProgID=") + served.prog_id + "\n";
    text += "InprocServer=" + library.string() + "\n";
    text += "ThreadingModel=Apartment\n";
    text += "TypeLib=" + RegistryForm(com::kTypeLibraryId) + "\n";
  }
  return text;
}

bool WriteWhole(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return !out.fail();
}

bool ReplaceRecord(const fs::path& folder, const std::string& text) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return false;
  const fs::path record = folder / kRecordName;
  const fs::path temporary = record.string() + "." + std::to_string(getpid()) + ".tmp";
  if (WriteWhole(temporary, text)) {
    fs::rename(temporary, record, error);
    if (!error) return true;
  }
  fs::remove(temporary, error);
  return false;
}

}  // namespace

// Both are behind C entry points: any failure, thrown or not, becomes the result code.
com::HRESULT WriteRegistration() {
  try {
    const auto folder = RegistryFolder();
    return folder && ReplaceRecord(*folder, RecordText(LoadedFile())) ? com::S_OK : com::SELFREG_E_CLASS;
  } catch (const std::exception&) {
    return com::SELFREG_E_CLASS;
  }
}

com::HRESULT RemoveRegistration() {
  try {
    const auto folder = RegistryFolder();
    if (!folder) return com::SELFREG_E_CLASS;
    std::error_code error;
    // Where the folder is not a directory, there is no record to remove.
    if (!fs::is_directory(*folder, error)) return com::S_OK;
    fs::remove(*folder / kRecordName, error);
    return error ? com::SELFREG_E_CLASS : com::S_OK;
  } catch (const std::exception&) {
    return com::SELFREG_E_CLASS;
  }
}

}  // namespace ddc::frame
