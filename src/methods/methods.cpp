#include "methods/methods.h"

#include "frame/name_index.h"
#include "methods/bodies.h"

namespace ddc::methods {

namespace {

constexpr const char* kResetCcfLabel = "|en|Clear Configuration Changed Flag|de|Löschen des Konfigurationsmerkers";
constexpr const char* kResetCcfHelp =
    "|en|Clear the Configuration Changed Flag of the device. It has to be cleared manually."
    "|de|Zurücksetzen des Konfigurationsmerkers (Configuration Changed Flag). Es muss vom Anwender manuell "
    "zurückgesetzt werden.";

}  // namespace

const std::vector<MethodEntry>& MethodCatalogue() {
  // name, {label, help, class flags}, body
  static const std::vector<MethodEntry> entries = {
      {"post_read_parStartMappingRecord", {}, PostReadStartMappingRecord},
      {"__DDC__ResetCCFMethod", {kResetCcfLabel, kResetCcfHelp, {9}}, ResetConfigurationChangedFlag},
      {"post_write_Reset", {}, PostWriteReset},
      {"m_CopyLocalToDevice_CustomerUnit", {OwnName{}}, CopyLocalToDeviceCustomerUnit},
      {"m_CustomerUnit_CopyLocalToDevice", {OwnName{}}, CopyDeviceToLocalCustomerUnit},
      {kAbortReadTable, {OwnName{}}, AbortReadTableFromDevice},
      {"ReadTableFromDevice_StdLin", {OwnName{}}, ReadTableFromDevice},
      {kAbortWriteTable, {"WriteTableToDevice_00"}, AbortWriteTableToDevice},
      {"WriteTableToDevice_StdLin", {OwnName{}}, WriteTableToDevice},
      {"post_read_parActualError_DIAGNOSTIC", {}, PostReadActualErrorCopy},
      {"post_read_parOperationCode_DIAGNOSTIC", {}, PostReadOperationCodeCopy},
      {"GlobalBehavior_InvokeRefreshAfterReset", {}, InvokeRefreshAfterReset},
      {"GlobalBehavior_Reseting", {}, CountDownAfterReset},
      {"GlobalBehavior_Static_Refresh", {}, CountDownStaticRefresh},
      {"set__DDC__DTM_is_online", {}, SignalOnline},
  };
  return entries;
}

const MethodEntry* FindMethod(std::string_view name) {
  return frame::IndexOf<MethodEntry, MethodCatalogue>().Find(name);
}

}  // namespace ddc::methods
