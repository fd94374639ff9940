#include "variables/catalogue.h"

namespace ddc::variables {

// Index, diagnostic-copy and host-integration variables (positions 218 to 231).
const std::vector<VariableEntry>& IndexAndHostVariables() {
  static const std::vector<VariableEntry> entries = {
      {"variable_array_index", {label("VARIABLE_ARRAY_INDEX"), index_into(2, "variable_array_val"), classes({12})}},
      {"format_table_index", {label("FORMAT_TABLE_INDEX"), index_into(1, "format_table"), classes({12})}},
      {"dummy_menu", {}},
      {"__DDC__PatchRev", {}},
      {"PrintActivate", {}},
      {"parOperationCode_DIAGNOSTIC", {}},
      {"parDistanceUnit_DIAGNOSTIC", {}},
      {"parActualError_DIAGNOSTIC", {}},
      {"__DDC__DynAvailTime", {}},
      {"__DDC__StaticAvailTime", {}},
      {"__DDC__RefreshOnConnect", {}},
      {"__DDC__InterfaceVersion", {}},
      {"metaDeviceType_local", {}},
      {"INSERT_LANGUAGES", {}},
  };
  return entries;
}

// Linearisation-table transfer and further host-integration variables (positions 296 to 321).
const std::vector<VariableEntry>& TableTransferVariables() {
  static const std::vector<VariableEntry> entries = {
      {"TofDeviceType", {}},
      {"TofDeviceVersion", {}},
      {"TofDeviceNameShort", {}},
      {"TofDeviceNameLong", {}},
      {"LinTable", {}},
      {"LocalTableModified_StdLin", {}},
      {"TofChannelID_StdLin", {}},
      {"parLocalCustomerUnit_StdLin", {}},
      {"StatusCallback_StdLin", {}},
      {"ProgressCallback_StdLin", {}},
      {"LinTypeX_StdLin", {}},
      {"LinTypeY_StdLin", {}},
      {"LinTankList_StdLin", {}},
      {"TableDisplayType_StdLin", {}},
      {"StatusControl_00", {}},
      {"LinFeatures_00", {}},
      {"DeviceKind", {}},
      {"TableDisplayType", {}},
      {"DifferentialUnitMap", {}},
      {"LinMode_00", {}},
      {"Lin2index", {}},
      {"parCustomerUnit_BUFFER", {}},
      {"__DDC__INVOKEFUNCTIONID", {}},
      {"RESETING_LOCAL", {}},
      {"parDisplayHidden", {}},
      {"__DDC__DTM_is_online", {}},
  };
  return entries;
}

}  // namespace ddc::variables
