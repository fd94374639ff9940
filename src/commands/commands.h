#pragma once
// The 26 commands in registration order: the one list that names them.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ddc::commands {

struct CommandEntry {
  std::string_view name;
};

const std::vector<CommandEntry>& CommandCatalogue();

}  // namespace ddc::commands
