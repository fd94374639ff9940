#pragma once
// What the method bodies name: variables, commands and their transactions, and the device's
// parameter indices (those of variable_array_val).

#include <cstdint>

namespace ddc::methods {

// --- Variables --------------------------------------------------------------------------------

inline constexpr const char* kVariableArrayIndex = "variable_array_index";
inline constexpr const char* kLin2index = "Lin2index";
inline constexpr const char* kStatus = "StatusCallback_StdLin";
inline constexpr const char* kProgress = "ProgressCallback_StdLin";
inline constexpr const char* kOperationCode = "parOperationCode";
inline constexpr const char* kOperationCodeCopy = "parOperationCode_DIAGNOSTIC";
inline constexpr const char* kLevelUllageMode = "parLevelUllageMode";
inline constexpr const char* kLinearisation = "parLinearisation";
inline constexpr const char* kCustomerUnit = "parCustomerUnit";
inline constexpr const char* kCustomerUnitBuffer = "parCustomerUnit_BUFFER";
inline constexpr const char* kLocalCustomerUnit = "parLocalCustomerUnit_StdLin";
inline constexpr const char* kStartMappingRecord = "parStartMappingRecord";
inline constexpr const char* kResetCountdown = "RESETING_LOCAL";
inline constexpr const char* kInvokeFunction = "__DDC__INVOKEFUNCTIONID";
inline constexpr const char* kOnline = "__DDC__DTM_is_online";

// --- Commands and transactions ------------------------------------------------------------------

inline constexpr std::int16_t kReadUniqueIdentifier = 0;
inline constexpr std::int16_t kResetConfigurationChangeFlag = 38;
inline constexpr std::int16_t kReadIndexParameter = 174;
inline constexpr std::int16_t kWriteIndexParameter = 175;

// Transactions of the two index-parameter commands.
inline constexpr std::int16_t kParameterAtIndex = 1;  // the parameter at variable_array_index
inline constexpr std::int16_t kTablePoint = 2;        // the table point at Lin2index
inline constexpr std::int16_t kOperationCodeOfDevice = 3;  // 174 only: into parOperationCode_DIAGNOSTIC
inline constexpr std::int16_t kDistanceUnitOfDevice = 4;   // 174 only: into parDistanceUnit_DIAGNOSTIC

// Exchange-failure masks: every communication error, every status bit.
inline constexpr std::uint8_t kCommErrors = 127;
inline constexpr std::uint8_t kAllStatusBits = 255;

// --- Device parameter indices -------------------------------------------------------------------

inline constexpr std::int16_t kOperationCodeIndex = 0;
inline constexpr std::int16_t kActualErrorIndex = 2;
inline constexpr std::int16_t kCustomerUnitIndex = 26;
inline constexpr std::int16_t kResetIndex = 35;
inline constexpr std::int16_t kLinearisationIndex = 55;
inline constexpr std::int16_t kLevelUllageModeIndex = 126;

// The 32 points of the linearisation table sit at the device's positions 212 to 243.
inline constexpr std::int16_t kFirstTablePosition = 212;
inline constexpr std::int16_t kTablePoints = 32;

}  // namespace ddc::methods
