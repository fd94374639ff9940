// The linearisation table moves one point at a time through the index-parameter commands; each
// state is saved at once, so the host's table editor follows the transfer while it runs.

#include "ddc/access_codes.h"
#include "methods/bodies.h"
#include "methods/body_terms.h"
#include "methods/methods.h"

namespace ddc::methods {

using namespace ddc::host;

namespace {

// The states the table editor shows.
enum TransferStatus : std::int16_t {
  kIdle = 0,
  kEntryReadTable = 7,
  kExitReadTable = 8,
  kEntryWriteTable = 9,
  kExitWriteTable = 10,
  kPreActivate = 19,
  kPostActivate = 20,
  kInvalid = 21,
};

// parLinearisation: the table is written while the device runs "manual", then switched on.
constexpr std::int16_t kLinearisationManual = 241;
constexpr std::int16_t kLinearisationTable = 4;

// parLevelUllageMode: output in distance units becomes customer units, level or ullage kept.
constexpr std::int16_t kLevelDistanceUnit = 1;
constexpr std::int16_t kLevelCustomerUnit = 0;
constexpr std::int16_t kUllageDistanceUnit = 3;
constexpr std::int16_t kUllageCustomerUnit = 2;

// Points moved so far, when the point at that position has just been moved.
std::int16_t PointsMoved(std::int16_t position) {
  return static_cast<std::int16_t>(position - kFirstTablePosition + 1);
}

// The parameter at that index, exchanged with the index saved first.
bool ExchangeParameter(MethodRun& run, std::int16_t command, std::int16_t index) {
  run.Services().AssignInt16(names::variable_array_index, index);
  run.Services().SaveValues();
  return run.SendTrans(command, kParameterAtIndex);
}

}  // namespace

void ReadTableFromDevice(MethodRun& run) {
  auto& s = run.Services();
  s.AssignInt16(names::Lin2index, kFirstTablePosition);
  AbortOnLostDevice(s, kHandlingGoOn);
  s.AssignInt32(names::ProgressCallback_StdLin, 0);
  s.AssignInt32(names::StatusCallback_StdLin, kIdle);
  s.SaveValues();
  s.AssignInt32(names::StatusCallback_StdLin, kEntryReadTable);
  s.SaveValues();
  s.AddAbortMethod(names::abort_ReadTableFromDevice_StdLin);
  if (!run.SendTrans(kReadIndexParameter, kDistanceUnitOfDevice)) return;
  s.AssignInt16(names::variable_array_index, kCustomerUnitIndex);
  if (!run.SendTrans(kReadIndexParameter, kParameterAtIndex)) return;
  s.SaveValues();
  for (std::int16_t position = kFirstTablePosition; position <= kLastTablePosition; ++position) {
    s.AssignInt16(names::Lin2index, position);
    if (!run.SendTrans(kReadIndexParameter, kTablePoint)) return;
    s.AssignInt32(names::ProgressCallback_StdLin, PointsMoved(position));
    s.SaveValues();
  }
  s.AssignInt32(names::StatusCallback_StdLin, kExitReadTable);
  s.AssignInt32(names::ProgressCallback_StdLin, 0);
  s.SaveValues();
}

void AbortReadTableFromDevice(MethodRun& run) {
  auto& s = run.Services();
  s.AssignInt32(names::StatusCallback_StdLin, kInvalid);
  s.AssignInt32(names::ProgressCallback_StdLin, 0);
  s.SaveValues();
}

void WriteTableToDevice(MethodRun& run) {
  auto& s = run.Services();
  s.AssignInt16(names::Lin2index, kFirstTablePosition);
  AbortOnLostDevice(s, kHandlingAbort);
  s.CopyValue(names::parCustomerUnit_BUFFER, names::parCustomerUnit);
  // Refused before the abort method is registered: the editor's status stays as it was.
  if (!access::IsUnlockCode(s.GetInt32(names::parOperationCode)) && !run.Abort()) return;
  // Int16 here and Int32 from kPreActivate on, on one status variable, on purpose: hosts see
  // each assignment by its width, and the table editor has always been sent this mix.
  s.AssignInt16(names::StatusCallback_StdLin, kIdle);
  s.AssignInt16(names::ProgressCallback_StdLin, 0);
  s.SaveValues();
  s.AssignInt16(names::StatusCallback_StdLin, kEntryWriteTable);
  s.SaveValues();
  s.AddAbortMethod(names::abort_WriteTableToDevice_StdLin);
  if (!ExchangeParameter(run, kReadIndexParameter, kLevelUllageModeIndex)) return;
  const std::int16_t mode = s.GetInt16(names::parLevelUllageMode);
  if (mode == kLevelDistanceUnit) s.AssignInt16(names::parLevelUllageMode, kLevelCustomerUnit);
  if (mode == kUllageDistanceUnit) s.AssignInt16(names::parLevelUllageMode, kUllageCustomerUnit);
  if (!ExchangeParameter(run, kWriteIndexParameter, kLevelUllageModeIndex)) return;
  s.AssignInt16(names::parLinearisation, kLinearisationManual);
  if (!ExchangeParameter(run, kWriteIndexParameter, kLinearisationIndex)) return;
  if (!run.SendTrans(kReadIndexParameter, kParameterAtIndex)) return;
  if (s.GetInt16(names::parLinearisation) != kLinearisationManual) {
    s.AssignInt32(names::StatusCallback_StdLin, kInvalid);
    s.SaveValues();
    return;
  }
  s.CopyValue(names::parCustomerUnit, names::parCustomerUnit_BUFFER);
  if (!ExchangeParameter(run, kWriteIndexParameter, kCustomerUnitIndex)) return;
  for (std::int16_t position = kFirstTablePosition; position <= kLastTablePosition; ++position) {
    s.AssignInt16(names::Lin2index, position);
    if (!run.SendTrans(kWriteIndexParameter, kTablePoint)) return;
    s.AssignInt16(names::ProgressCallback_StdLin, PointsMoved(position));
    s.SaveValues();
  }
  s.AssignInt32(names::StatusCallback_StdLin, kPreActivate);
  s.SaveValues();
  s.AssignInt16(names::parLinearisation, kLinearisationTable);
  if (!ExchangeParameter(run, kWriteIndexParameter, kLinearisationIndex)) return;
  s.AssignInt32(names::StatusCallback_StdLin, kPostActivate);
  s.SaveValues();
  s.AssignInt32(names::StatusCallback_StdLin, kExitWriteTable);
  s.SaveValues();
  s.AssignInt32(names::ProgressCallback_StdLin, 0);
  s.SaveValues();
}

void AbortWriteTableToDevice(MethodRun& run) {
  auto& s = run.Services();
  s.AssignInt16(names::StatusCallback_StdLin, kInvalid);
  s.AssignInt16(names::ProgressCallback_StdLin, 0);
  s.SaveValues();
}

}  // namespace ddc::methods
