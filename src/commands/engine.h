#pragma once
// The one engine that turns a command definition into host calls.

#include "commands/definition.h"
#include "ddc/host/command.h"
#include "frame/build_context.h"

namespace ddc::commands {

// Fills the command anew, except its transaction list: that belongs to the host, and every
// build appends the definition's transactions to it. References through arrays are resolved
// from the host's current values; what cannot be resolved is reported and left Nothing.
void Build(const BuildContext& ctx, const CommandEntry& entry, host::DDCommand& obj);

}  // namespace ddc::commands
