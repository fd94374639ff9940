#pragma once
// ddc identity: what the component tells a host about itself.

#include <filesystem>
#include <optional>
#include <ostream>

namespace ddc::tool {

// The identity answers; with icon_dir, also the two icons as BMP files there.
void RunIdentity(const std::optional<std::filesystem::path>& icon_dir, std::ostream& out);

}  // namespace ddc::tool
