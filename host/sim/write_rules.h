#pragma once
// What the device checks before it takes a value. The variable, as the description builds it at
// the device's current values, decides: its write handling (so the unlock codes, the overspill
// lock and the compound rules hold on the device too), its entries, bits and limits.

#include <cstdint>
#include <optional>
#include <vector>

#include "ddc/host/command.h"
#include "ddc/host/variable.h"

namespace ddc::sim {

// The response codes a refusal may be answered with, best first.
using Refusal = std::vector<std::uint8_t>;

// Entries, bits and limits.
std::optional<Refusal> CheckValue(const host::DDVariable& variable, const host::DDValue& value);
// Writability, then the value. A variable that may not be written answers "In write protect
// mode" while the device is locked, "Access restricted" while it is unlocked.
std::optional<Refusal> CheckWrite(const host::DDVariable& variable, const host::DDValue& value, bool unlocked);

// The first of the refusal's codes that the command declares, else the first of them.
std::uint8_t ResponseFor(const Refusal& refusal, const host::DDCommand& command);

}  // namespace ddc::sim
