#include "methods/methods.h"

namespace ddc::methods {

const std::vector<MethodEntry>& MethodCatalogue() {
  static const std::vector<MethodEntry> entries = {
      {"post_read_parStartMappingRecord"},
      {"__DDC__ResetCCFMethod"},
      {"post_write_Reset"},
      {"m_CopyLocalToDevice_CustomerUnit"},
      {"m_CustomerUnit_CopyLocalToDevice"},
      {"abort_ReadTableFromDevice_StdLin"},
      {"ReadTableFromDevice_StdLin"},
      {"abort_WriteTableToDevice_StdLin"},
      {"WriteTableToDevice_StdLin"},
      {"post_read_parActualError_DIAGNOSTIC"},
      {"post_read_parOperationCode_DIAGNOSTIC"},
      {"GlobalBehavior_InvokeRefreshAfterReset"},
      {"GlobalBehavior_Reseting"},
      {"GlobalBehavior_Static_Refresh"},
      {"set__DDC__DTM_is_online"},
  };
  return entries;
}

}  // namespace ddc::methods
