#pragma once
// The 26 commands in registration order: one list, the only place a command name is written.
// It is made of the two blocks below, each defined with its definitions, in this order.

#include <vector>

#include "commands/definition.h"

namespace ddc::commands {

const std::vector<CommandEntry>& UniversalCommands();  // 1 to 23: universal and common practice
const std::vector<CommandEntry>& DeviceCommands();     // 24 to 26: 142, 174 and 175

const std::vector<CommandEntry>& CommandCatalogue();

}  // namespace ddc::commands
