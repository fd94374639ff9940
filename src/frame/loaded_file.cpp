#include "frame/loaded_file.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

namespace ddc::frame {

namespace {

// Any object of the component's own tells the loader which file to look up.
constexpr char kAnchor = 0;

// The working directory at the moment the loader mapped the component: a relative load path
// means the file relative to it, however the directory changes (or disappears) afterwards.
// Kept in static storage, so loading allocates nothing.
char load_directory[PATH_MAX];

__attribute__((constructor)) void RememberLoadDirectory() {
  if (getcwd(load_directory, sizeof load_directory) == nullptr) load_directory[0] = '\0';
}

std::filesystem::path Resolve() {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(&kAnchor, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || map == nullptr ||
      map->l_name[0] == '\0')
    // The program itself has an empty name in the loader's list.
    return std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path name(map->l_name);
  return (name.is_absolute() ? name : std::filesystem::path(load_directory) / name).lexically_normal();
}

}  // namespace

const std::filesystem::path& LoadedFile() {
  static const std::filesystem::path file = Resolve();
  return file;
}

}  // namespace ddc::frame
