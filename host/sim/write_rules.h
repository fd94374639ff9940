#pragma once
// What the device checks before it takes a value. The variable, as the description builds it at
// the device's current values, decides: its write handling (so the unlock codes, the overspill
// lock and the compound rules hold on the device too), its type on the wire, its entries, bits
// and limits.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ddc/host/command.h"
#include "ddc/host/variable.h"

namespace ddc::sim {

struct Refusal {
  std::vector<std::uint8_t> codes;  // the response codes it may be answered with, best first
  std::string why;                  // for people: "10 is above its upper limit 5"
};

// What the device can hold: a value its type carries on the wire (whole numbers in its size,
// text in its length and characters, a calendar date), one of its entries or bits, a whole number
// within its limits. A float is held beyond its limits, which follow the units and modes: the
// device took it within those of the modes then.
// A float that is no number is held too (the wire has a code for it).
std::optional<Refusal> CheckHeld(const host::DDVariable& variable, const host::DDValue& value);
// What a write may give it: a value it can hold, and a float that is a number within its limits.
std::optional<Refusal> CheckValue(const host::DDVariable& variable, const host::DDValue& value);
// Writability, then the value. A variable that may not be written answers "In write protect
// mode" while the device is locked, "Access restricted" while it is unlocked.
std::optional<Refusal> CheckWrite(const host::DDVariable& variable, const host::DDValue& value, bool unlocked);

// The first of the refusal's codes that the command declares, else the first of them.
std::uint8_t ResponseFor(const Refusal& refusal, const host::DDCommand& command);

}  // namespace ddc::sim
