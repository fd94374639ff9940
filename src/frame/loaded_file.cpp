#include "frame/loaded_file.h"

#include <dlfcn.h>
#include <link.h>

namespace ddc::frame {

namespace {

// Any object of the component's own tells the loader which file to look up.
constexpr char kAnchor = 0;

}  // namespace

std::filesystem::path LoadedFile() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(&kAnchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 && map != nullptr &&
      map->l_name[0] != '\0')
    return std::filesystem::absolute(map->l_name).lexically_normal();
  // The program itself has an empty name in the loader's list.
  return std::filesystem::read_symlink("/proc/self/exe");
}

}  // namespace ddc::frame
