// Actions the host runs after reading or writing certain variables, the clearing of the
// configuration-changed flag, the customer-unit copies, and the signals to the host.

#include "methods/bodies.h"
#include "methods/body_terms.h"

namespace ddc::methods {

using namespace ddc::host;

namespace {

// RESETING_LOCAL counts host cycles down; when it runs out, the host is asked for its function
// -2. A static refresh finding no count starts one of 25.
constexpr std::int16_t kRefreshAfterReset = 1;
constexpr std::int16_t kStaticRefreshCycles = 25;
constexpr std::int16_t kRefreshFunction = -2;

constexpr std::int16_t kOnlineState = 1;

}  // namespace

void AbortOnLostDevice(DDMethodServices& s, std::int16_t response_code_action) {
  s.SetCommErrorHandling(kAllCommErrors, kHandlingAbort);
  s.SetNoDeviceHandling(kHandlingAbort);
  s.SetResponseCodeHandling(response_code_action);
  s.SetDeviceStatusHandling(kAllStatusBits, kHandlingGoOn);
}

void PostReadStartMappingRecord(MethodRun& run) {
  auto& s = run.Services();
  if (s.GetInt16(names::parStartMappingRecord) == 0) return;
  s.AssignInt16(names::variable_array_index, kActualErrorIndex);
  run.Send(kReadIndexParameter);
}

void ResetConfigurationChangedFlag(MethodRun& run) {
  auto& s = run.Services();
  DDByteArray status;
  status.SetSize(kSentStatusBytes);
  s.SetResponseCodeHandling(kHandlingGoOn);
  s.SetXmtrResponseCodeHandling(kHandlingGoOn);
  s.SetDeviceStatusHandling(kAllStatusBits, kHandlingGoOn);
  s.SetXmtrDeviceStatusHandling(kAllStatusBits, kHandlingGoOn);
  if (!run.SendWithStatus(kResetConfigurationChangeFlag, status)) return;
  const std::uint8_t response_code = status.GetAt(kSentResponseCode);
  if (response_code != 0) run.Display(kResetConfigurationChangeFlag, response_code);
}

void PostWriteReset(MethodRun& run) {
  run.Services().AssignInt32(names::variable_array_index, kResetIndex);
  run.SendTrans(kReadIndexParameter, kParameterAtIndex);
}

void CopyLocalToDeviceCustomerUnit(MethodRun& run) {
  run.Services().CopyValue(names::parCustomerUnit, names::parLocalCustomerUnit_StdLin);
  run.Services().SaveValues();
}

void CopyDeviceToLocalCustomerUnit(MethodRun& run) {
  run.Services().CopyValue(names::parLocalCustomerUnit_StdLin, names::parCustomerUnit);
  run.Services().SaveValues();
}

// The operation-code transaction, not the error's own, on purpose: reading the error copy also
// fetches the device's current unlock code into its copy, so the diagnosis shows both as now.
void PostReadActualErrorCopy(MethodRun& run) { run.SendTrans(kReadIndexParameter, kOperationCodeOfDevice); }

void PostReadOperationCodeCopy(MethodRun& run) {
  auto& s = run.Services();
  if (s.GetInt32(names::parOperationCode_DIAGNOSTIC) == s.GetInt32(names::parOperationCode)) return;
  s.AssignInt32(names::variable_array_index, kOperationCodeIndex);
  run.SendTrans(kReadIndexParameter, kParameterAtIndex);
}

void InvokeRefreshAfterReset(MethodRun& run) {
  run.Services().AssignInt16(names::RESETING_LOCAL, kRefreshAfterReset);
  run.Services().SaveValues();
}

// Counts down only once the device answers again.
void CountDownAfterReset(MethodRun& run) {
  auto& s = run.Services();
  AbortOnLostDevice(s, kHandlingGoOn);
  if (s.GetInt16(names::RESETING_LOCAL) <= 0) return;
  if (!run.Send(kReadUniqueIdentifier)) return;
  const int left = s.GetInt16(names::RESETING_LOCAL) - 1;
  if (left > 0) {
    s.AssignInt16(names::RESETING_LOCAL, static_cast<std::int16_t>(left));
  } else {
    s.AssignInt16(names::__DDC__INVOKEFUNCTIONID, kRefreshFunction);
    s.AssignInt16(names::RESETING_LOCAL, 0);
  }
  s.SaveValues();
}

// Once the count has run down to 1 it stays there, so every later static refresh asks for the
// function again until the host changes the count.
void CountDownStaticRefresh(MethodRun& run) {
  auto& s = run.Services();
  AbortOnLostDevice(s, kHandlingGoOn);
  const int count = s.GetInt16(names::RESETING_LOCAL);
  if (count > 0) {
    const int left = count - 1;
    if (left > 0)
      s.AssignInt16(names::RESETING_LOCAL, static_cast<std::int16_t>(left));
    else
      s.AssignInt16(names::__DDC__INVOKEFUNCTIONID, kRefreshFunction);
  } else {
    s.AssignInt16(names::RESETING_LOCAL, kStaticRefreshCycles);
  }
  s.SaveValues();
}

void SignalOnline(MethodRun& run) {
  run.Services().AssignInt16(names::__DDC__DTM_is_online, kOnlineState);
  run.Services().SaveValues();
}

}  // namespace ddc::methods
