#pragma once
// Access levels: the code in parOperationCode decides which parameters the host may write
// and which service items it shows. The tests are conditions, the rules ready-made steps;
// a rule's class and handling parts are separate steps, since variables declare them apart.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "ddc/item_names.h"
#include "variables/definition.h"

namespace ddc::variables {

// --- Tests ---------------------------------------------------------------------------------

Cond unlock_test();              // any unlock code
Cond service_write_test();       // unlock codes 2 and 3
Cond debug_write_test();         // unlock code 3
Cond service_visibility_test();  // a service code, unlock code 2 or 3, or the host printing
Cond overspill_lock();           // overspill protection on: the code can no longer be changed

// Compound writability: every term, then the unlock test, must hold.
Cond unlocked_and(std::initializer_list<Cond> terms);

// --- Rules ---------------------------------------------------------------------------------

// Class 2 while the condition holds, otherwise the locked flags.
Step writable_class(Cond writable, std::vector<std::int32_t> locked);

// Unlock rule; with a constant class instead of unlock_class() it is the fixed-class rule.
Step unlock_class();
Step unlock_handling();
// Service write rule.
Step service_write_class();
Step service_write_handling();
// Serial-number rule: the unlock rule's flags, written only with unlock code 2 or 3.
Step serial_number_class();
// Debug value rule (debug_value_class) and debug index rule (constant class 1); both write
// only with unlock code 3.
Step debug_value_class();
Step debug_handling();
// Unlock-parameter rule: the code stays writable unless the overspill lock holds.
Step operation_code_class();
Step operation_code_handling();
// Service visibility rule.
Step service_visible();

}  // namespace ddc::variables
