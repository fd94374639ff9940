#pragma once
// The transmitter's own access codes for parOperationCode. The device enforces them; the
// description only mirrors them to decide class, handling and visibility. Shared by the
// component and the simulated transmitter so both always agree.

#include <algorithm>
#include <array>
#include <cstdint>

namespace ddc::access {

inline constexpr std::int64_t kUnlockCode1 = 100;     // ordinary parameters writable
inline constexpr std::int64_t kUnlockCode2 = 210;     // + service parameters, serial number
inline constexpr std::int64_t kUnlockCode3 = 220;     // + debug values
inline constexpr std::int64_t kServiceCode1 = 300;    // service items visible, nothing writable
inline constexpr std::int64_t kServiceCode2 = 54320;  // as kServiceCode1
inline constexpr std::int64_t kServiceCode3 = 54321;  // as kServiceCode1

// Any unlock code makes ordinary parameters writable.
inline constexpr std::array<std::int64_t, 3> kUnlockCodes = {kUnlockCode1, kUnlockCode2, kUnlockCode3};
constexpr bool IsUnlockCode(std::int64_t code) { return std::ranges::find(kUnlockCodes, code) != kUnlockCodes.end(); }

// Upper edit limit of parOperationCode: below both five-digit service codes, so neither can be
// entered through the description.
inline constexpr std::int64_t kOperationCodeMax = 50000;

}  // namespace ddc::access
