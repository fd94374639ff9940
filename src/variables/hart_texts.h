#pragma once
// HART standard texts that more than one item shows.

#include <string_view>

namespace ddc::variables {

inline constexpr std::string_view kDeviceIdText = "Dev id|fr|Id instrument|de|Gerätebezeichnung|kt|debaisu .b.ID.e.";
inline constexpr std::string_view kTransferFunctionText = "Xfer fnctn|fr|Fonct tr|de|Uebertr.funkt.|kt|dennsou taipu";

}  // namespace ddc::variables
