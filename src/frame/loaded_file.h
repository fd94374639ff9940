#pragma once
// Where the running component was loaded from, as the dynamic loader knows it.

#include <filesystem>

namespace ddc::frame {

// The absolute path of the shared library holding the component, as the loader reports it,
// made absolute against the working directory of the moment it was loaded; or the program's
// path when the component is linked into it. The same answer for the life of the process.
const std::filesystem::path& LoadedFile();

}  // namespace ddc::frame
