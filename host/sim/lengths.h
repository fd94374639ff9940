#pragma once
// The lengths the simulated transmitter holds, and what a change of its distance unit does to
// them: each is converted, so that 12 m become 39.37 ft rather than 12 ft.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/reference_host.h"

namespace ddc::sim {

// Metres in one of the distance units the device offers (HART unit codes m, ft, mm, in).
std::optional<double> MetresPerUnit(std::int64_t unit_code);
// Metres in the device's distance unit now; 1 for a code it does not know.
double MetresPerDistanceUnit(refhost::ReferenceHost& memory);

// Metres in the unit of each length the device holds now, by variable: the variables shown in
// the distance unit (its unit relation), the level points of the linearisation table, and every
// float whose constant unit is a length ("mm" or "in", a speed "mm/s" or "in/s"), which follows
// the distance unit too.
std::map<std::string, double> LengthScales(refhost::ReferenceHost& memory);
// Converts each length of `before` (LengthScales before the unit changed) to its unit now.
void ConvertLengths(refhost::ReferenceHost& memory, const std::map<std::string, double>& before);

}  // namespace ddc::sim
