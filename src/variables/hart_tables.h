#pragma once
// The HART standard code tables the sixteen standard table variables hold, entries in the
// order the variables add them. Other variables copy entry texts from them by value.

#include <vector>

#include "variables/definition.h"

namespace ddc::variables {

// Device type and model codes of the standard description library.
std::vector<EnumEntry> UniqueDeviceTypeCodes();
std::vector<EnumEntry> RosemountModelCodes();
std::vector<EnumEntry> RosemountAnalyticalModelCodes();
std::vector<EnumEntry> KayrayModelCodes();
std::vector<EnumEntry> MicroMotionModelCodes();

// The HART common tables.
std::vector<EnumEntry> UnitCodes();
std::vector<EnumEntry> TransferFunctionCodes();
std::vector<EnumEntry> MaterialCodes();
std::vector<EnumEntry> AlarmSelectionCodes();
std::vector<EnumEntry> WriteProtectCodes();
std::vector<EnumEntry> CompanyIdentificationCodes();
std::vector<EnumEntry> BurstModeControlCodes();
std::vector<EnumEntry> PhysicalSignalingCodes();
std::vector<EnumEntry> FlagAssignments();
std::vector<EnumEntry> OperatingModeCodes();
std::vector<EnumEntry> AnalogOutputNumbers();

}  // namespace ddc::variables
