#pragma once
// The method bodies. Each runs its steps through the frame of its run, one statement a step.

#include "methods/run.h"

namespace ddc::methods {

// The linearisation table transfer between the device and the host's table editor.
void ReadTableFromDevice(MethodRun& run);
void AbortReadTableFromDevice(MethodRun& run);
void WriteTableToDevice(MethodRun& run);
void AbortWriteTableToDevice(MethodRun& run);

// Device actions: read-backs after reads and writes, flag clearing, unit copies, host signals.
void PostReadStartMappingRecord(MethodRun& run);
void ResetConfigurationChangedFlag(MethodRun& run);
void PostWriteReset(MethodRun& run);
void CopyLocalToDeviceCustomerUnit(MethodRun& run);
void CopyDeviceToLocalCustomerUnit(MethodRun& run);
void PostReadActualErrorCopy(MethodRun& run);
void PostReadOperationCodeCopy(MethodRun& run);
void InvokeRefreshAfterReset(MethodRun& run);
void CountDownAfterReset(MethodRun& run);
void CountDownStaticRefresh(MethodRun& run);
void SignalOnline(MethodRun& run);

// Communication errors and a missing device abort the run; the device status never does, and
// a response code as the caller says.
void AbortOnLostDevice(host::DDMethodServices& s, std::int16_t response_code_action);

}  // namespace ddc::methods
