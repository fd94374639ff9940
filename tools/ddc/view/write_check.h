#pragma once
// A value a user enters for a variable, checked as the description builds the variable at the
// host's current values before anything is sent.

#include <string>
#include <string_view>

#include "ddc/host/value.h"
#include "ddc/item_names.h"
#include "host/reference_host.h"
#include "refusal.h"

namespace ddc::tool {


// The value text gives the variable: it must be writable at the current access level and valid
// now; a number for a numeric type (whole for an integer), an entry's value or its text in any
// language for an enumeration, declared bits (values or texts, joined by ',') for bits; within
// the limits, and fit to be sent. Refusal naming the variable and the reason otherwise, RefusedNow
// when it is read only or not valid now; read only at the access level, it says how to unlock.
host::DDValue CheckedValue(refhost::ReferenceHost& host, const std::string& variable, std::string_view text);

}  // namespace ddc::tool
