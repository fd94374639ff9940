/*
 * Holds the method catalogue, a function-local static built once, and finds entries by name
 * through the index frame::IndexOf builds over that catalogue. Each entry pairs a name from
 * ddc::names with its attributes and the body ExecuteBody runs; an empty attribute set {} leaves
 * label, help and class flags as the host holds them.
 */
#include "methods/methods.h"

#include "ddc/item_names.h"
#include "frame/name_index.h"
#include "methods/bodies.h"
#include "variables/class_flags.h"

namespace ddc::methods {

namespace {

// Label and help each carry an English and a German text, each after its |en| or |de| marker.
constexpr const char* kResetCcfLabel = "|en|Clear Configuration Changed Flag|de|Löschen des Konfigurationsmerkers";
constexpr const char* kResetCcfHelp =
    "|en|Clear the Configuration Changed Flag of the device. It has to be cleared manually."
    "|de|Zurücksetzen des Konfigurationsmerkers (Configuration Changed Flag). Es muss vom Anwender manuell "
    "zurückgesetzt werden.";

}  // namespace

// Only the ResetCCF entry sets help and class flags; the abort of the table write takes a fixed
// label rather than its own name.
const std::vector<MethodEntry>& MethodCatalogue() {
  // name, {label, help, class flags}, body
  static const std::vector<MethodEntry> entries = {
      {names::post_read_parStartMappingRecord, {}, PostReadStartMappingRecord},
      {names::__DDC__ResetCCFMethod, {kResetCcfLabel, kResetCcfHelp, {variables::kDiagnosticClass}},
       ResetConfigurationChangedFlag},
      {names::post_write_Reset, {}, PostWriteReset},
      {names::m_CopyLocalToDevice_CustomerUnit, {OwnName{}}, CopyLocalToDeviceCustomerUnit},
      {names::m_CustomerUnit_CopyLocalToDevice, {OwnName{}}, CopyDeviceToLocalCustomerUnit},
      {names::abort_ReadTableFromDevice_StdLin, {OwnName{}}, AbortReadTableFromDevice},
      {names::ReadTableFromDevice_StdLin, {OwnName{}}, ReadTableFromDevice},
      {names::abort_WriteTableToDevice_StdLin, {"WriteTableToDevice_00"}, AbortWriteTableToDevice},
      {names::WriteTableToDevice_StdLin, {OwnName{}}, WriteTableToDevice},
      {names::post_read_parActualError_DIAGNOSTIC, {}, PostReadActualErrorCopy},
      {names::post_read_parOperationCode_DIAGNOSTIC, {}, PostReadOperationCodeCopy},
      {names::GlobalBehavior_InvokeRefreshAfterReset, {}, InvokeRefreshAfterReset},
      {names::GlobalBehavior_Reseting, {}, CountDownAfterReset},
      {names::GlobalBehavior_Static_Refresh, {}, CountDownStaticRefresh},
      {names::set__DDC__DTM_is_online, {}, SignalOnline},
  };
  return entries;
}

const MethodEntry* FindMethod(std::string_view name) {
  // The pointer refers into the static catalogue, so it stays valid after the call; an unknown
  // name gives a null pointer.
  return frame::IndexOf<MethodEntry, MethodCatalogue>().Find(name);
}

}  // namespace ddc::methods
