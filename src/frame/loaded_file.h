#pragma once
// Where the running component was loaded from, as the dynamic loader knows it.

#include <filesystem>

namespace ddc::frame {

// The absolute path of the shared library holding the component, or of the program when the
// component is linked into it.
std::filesystem::path LoadedFile();

}  // namespace ddc::frame
