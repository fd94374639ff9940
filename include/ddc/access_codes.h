#pragma once
// The transmitter's own access codes for parOperationCode. The device enforces them; the
// description only mirrors them to decide class, handling and visibility. Shared by the
// component and the simulated transmitter so both always agree.

#include <cstdint>

namespace ddc::access {

inline constexpr std::int64_t kUnlockCode1 = 100;     // ordinary parameters writable
inline constexpr std::int64_t kUnlockCode2 = 210;     // + service parameters, serial number
inline constexpr std::int64_t kUnlockCode3 = 220;     // + debug values
inline constexpr std::int64_t kServiceCode1 = 300;    // service items visible, nothing writable
inline constexpr std::int64_t kServiceCode2 = 54320;  // as kServiceCode1
inline constexpr std::int64_t kServiceCode3 = 54321;  // as kServiceCode1

// Upper edit limit of parOperationCode: below both five-digit service codes, so neither can be
// entered through the description.
inline constexpr std::int64_t kOperationCodeMax = 50000;

}  // namespace ddc::access
