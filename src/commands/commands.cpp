/*
 * Builds the full command list once, with the device commands appended after the universal ones,
 * and returns that one shared list.
 */
#include "commands/commands.h"

namespace ddc::commands {

const std::vector<CommandEntry>& CommandCatalogue() {
  static const std::vector<CommandEntry> all = [] {
    std::vector<CommandEntry> out = UniversalCommands();
    out.insert(out.end(), DeviceCommands().begin(), DeviceCommands().end());
    return out;
  }();
  return all;
}

}  // namespace ddc::commands
