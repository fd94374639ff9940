#pragma once
// Where the transmitter keeps what several layers address by number: its own commands, the
// indices of the parameters the index-parameter commands move, the positions of the
// linearisation table and the range its variables' limits are kept in.
// Shared by the component, the simulated transmitter, the host's checks and the tool.

#include <cstdint>

namespace ddc::device {

// --- Device-specific commands ----------------------------------------------------------------------

inline constexpr std::int16_t kReadIndexParameter = 174;
inline constexpr std::int16_t kWriteIndexParameter = 175;

// --- Parameter indices (of variable_array_val) ---------------------------------------------------

inline constexpr std::int16_t kOperationCodeIndex = 0;
inline constexpr std::int16_t kActualErrorIndex = 2;
inline constexpr std::int16_t kDistanceUnitIndex = 25;
inline constexpr std::int16_t kCustomerUnitIndex = 26;
inline constexpr std::int16_t kMeasuredDistanceKrxIndex = 86;
inline constexpr std::int16_t kResetIndex = 35;
inline constexpr std::int16_t kLinearisationIndex = 55;
inline constexpr std::int16_t kLevelUllageModeIndex = 126;

// --- Linearisation table -------------------------------------------------------------------------

// The linearisation mode (parLinearisation) in which the device converts level by the table.
inline constexpr std::int64_t kLinearisationTableOn = 4;

// Its 32 points sit at the device's positions 212 to 243.
inline constexpr std::int16_t kTablePoints = 32;
inline constexpr std::int16_t kFirstTablePosition = 212;
inline constexpr std::int16_t kLastTablePosition = kFirstTablePosition + kTablePoints - 1;

// --- Limits --------------------------------------------------------------------------------------

// Each variable's minimum and maximum sit in a single limit range.
inline constexpr std::int32_t kLimitRange = 0;

}  // namespace ddc::device
