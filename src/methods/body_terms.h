#pragma once
// What the method bodies name besides items (ddc::names): commands and their transactions, and
// the device's parameter indices and table positions (ddc/device_layout.h).

#include <cstdint>

#include "ddc/device_layout.h"
#include "ddc/hart_codes.h"
#include "ddc/item_names.h"

namespace ddc::methods {

// The device's parameter indices and table positions the bodies address.
using device::kOperationCodeIndex;
using device::kActualErrorIndex;
using device::kCustomerUnitIndex;
using device::kResetIndex;
using device::kLinearisationIndex;
using device::kLevelUllageModeIndex;
using device::kFirstTablePosition;
using device::kTablePoints;
using device::kLastTablePosition;

// --- Commands and transactions ------------------------------------------------------------------

using hart::kReadUniqueIdentifier;
using hart::kResetConfigurationChangeFlag;
using device::kReadIndexParameter;
using device::kWriteIndexParameter;

// Transactions of the two index-parameter commands.
inline constexpr std::int16_t kParameterAtIndex = 1;  // the parameter at variable_array_index
inline constexpr std::int16_t kTablePoint = 2;        // the table point at Lin2index
inline constexpr std::int16_t kOperationCodeOfDevice = 3;  // 174 only: into parOperationCode_DIAGNOSTIC
inline constexpr std::int16_t kDistanceUnitOfDevice = 4;   // 174 only: into parDistanceUnit_DIAGNOSTIC

// Exchange-failure masks.
using hart::kAllCommErrors;
using hart::kAllStatusBits;

}  // namespace ddc::methods
