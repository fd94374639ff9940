#pragma once
// The device's dynamic values: those the device changes by itself as it measures, which a host
// reads afresh whenever it shows them instead of keeping what it read before. They are found
// from the description, not listed by hand:
//  - what the replies of commands 1 to 3 carry (primary value, loop current, percent of range),
//    apart from the unit variables of the unit relations, which the device only changes when
//    told to;
//  - the measured and diagnosis values: class flag 9 on a variable that no access code makes
//    writable. Flag 9 alone does not do: it also marks configuration parameters that an unlock
//    code makes writable (the linearisation mode, the check distance);
//  - the status of class flag 10, which every reply renews.

#include <set>
#include <string>

#include "host/reference_host.h"

namespace ddc::refhost {

std::set<std::string> DynamicValues(ReferenceHost& host);

}  // namespace ddc::refhost
