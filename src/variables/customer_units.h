#pragma once
// The units a customer may give level and volume in, shared by parCustomerUnit and the local
// copy the linearisation-table editor works on.

#include <vector>

#include "variables/definition.h"

namespace ddc::variables {

// The 32 entries in the device's order; values are HART unit codes, except 244 (dm³) and
// 245 (cm³), which are the device's own. 251 is "no unit", a single blank.
std::vector<EnumEntry> CustomerUnitEntries();

// The label of parCustomerUnit, which the editor's local copy carries too.
inline constexpr const char* kCustomerUnitLabel =
    "|en|customer unit|de|Kundeneinheit|fr|Unite utilisat.|es|Kundeneinheit|it|Unità di misura|nl|klanteenheid";

}  // namespace ddc::variables
