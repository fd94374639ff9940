#pragma once
// What HART numbers and several layers name: the component's command tables, variables and
// method bodies, the reference host and the simulated transmitter.

#include <cstdint>

namespace ddc::hart {

// --- Universal and common-practice commands ----------------------------------------------------

inline constexpr std::uint8_t kReadUniqueIdentifier = 0;          // answers the polling address
inline constexpr std::uint8_t kReadPrimaryVariable = 1;           // with its unit
inline constexpr std::uint8_t kReadUniqueIdentifierWithTag = 11;  // answers the broadcast address
inline constexpr std::uint8_t kResetConfigurationChangeFlag = 38;
inline constexpr std::uint8_t kEnterExitFixedCurrentMode = 40;
inline constexpr std::uint8_t kPerformMasterReset = 42;
inline constexpr std::uint8_t kReadAdditionalStatus = 48;

// --- Response codes ----------------------------------------------------------------------------

inline constexpr std::uint8_t kResponseSuccess = 0;
inline constexpr std::uint8_t kResponseInvalidSelection = 2;
inline constexpr std::uint8_t kResponseTooHigh = 3;
inline constexpr std::uint8_t kResponseTooLow = 4;
inline constexpr std::uint8_t kResponseTooFewBytes = 5;
inline constexpr std::uint8_t kResponseDeviceSpecific = 6;
inline constexpr std::uint8_t kResponseWriteProtected = 7;
inline constexpr std::uint8_t kResponseWarning = 8;  // its text depends on the command
inline constexpr std::uint8_t kResponseInvalidValue = 9;
inline constexpr std::uint8_t kResponseMultidrop = 11;
inline constexpr std::uint8_t kResponseAccessRestricted = 16;
inline constexpr std::uint8_t kResponseNotImplemented = 64;

// --- Status bits -------------------------------------------------------------------------------

// Device status bits the transmitter sets.
inline constexpr std::uint8_t kStatusConfigurationChanged = 0x40;
inline constexpr std::uint8_t kStatusColdStart = 0x20;
inline constexpr std::uint8_t kStatusLoopCurrentFixed = 0x08;

// Every bit of the device status byte in words, most significant first.
struct StatusBitName {
  std::uint8_t bit;
  const char* name;
};
inline constexpr StatusBitName kStatusBitNames[] = {
    {0x80, "field device malfunction"},
    {kStatusConfigurationChanged, "configuration changed"},
    {kStatusColdStart, "cold start"},
    {0x10, "more status available"},
    {kStatusLoopCurrentFixed, "loop current fixed"},
    {0x04, "loop current saturated"},
    {0x02, "non-PV out of limits"},
    {0x01, "PV out of limits"},
};

// The masks of exchange-failure handling: every communication error, every status bit.
inline constexpr std::uint8_t kAllCommErrors = 0x7F;
inline constexpr std::uint8_t kAllStatusBits = 0xFF;

}  // namespace ddc::hart
