#include "host/methods/run_services.h"

#include <limits>

#include "host/hart/data_items.h"
#include "host/hart/values.h"
#include "host/methods/run_display.h"

namespace ddc::refhost {

using host::DDValue;
using host::HostError;

namespace {

constexpr std::int32_t kNothingReceived = -1;

std::int32_t FirstStatusByte(const Exchanged& exchanged) {
  switch (exchanged.result) {
    case Exchanged::Result::kAnswered: return exchanged.response_code;
    case Exchanged::Result::kCommError: return hart::kCommErrorFlag | exchanged.comm_status;
    default: return kNothingReceived;
  }
}

// What the device said, its status included, since a body may stop on that alone.
std::string WhyStopped(const Exchanged& exchanged) {
  const auto problem = exchanged.Problem();
  if (exchanged.result != Exchanged::Result::kAnswered || exchanged.device_status == 0) return problem;
  return (problem.empty() ? exchanged.Command() + " reported" : problem + ",") + " device status " +
         hart::HexByte(exchanged.device_status);
}

}  // namespace

bool RunServices::IsAborted() {
  if (!aborted_ && heeds_abort_request_ && host_.AbortRequested()) {
    aborted_ = true;
    host_.Display().Show(method_ + " stops: its user aborted it");
  }
  return aborted_;
}

bool RunServices::AddAbortMethod(const std::string& name) {
  if (!host_.Find(name, host::kMethodKind)) throw HostError("no method " + name + " to run on an abort");
  abort_methods_.Add(host::NewItemId(name, host::kMethodKind));
  return true;
}

std::int32_t RunServices::SendCommandTrans(std::int16_t command, std::int16_t transaction) {
  return FirstStatusByte(Send(command, transaction));
}

std::int32_t RunServices::SendCommand(std::int16_t command) { return FirstStatusByte(Send(command, std::nullopt)); }

std::int32_t RunServices::SendWithStatus(std::int16_t command, host::DDByteArray& status) {
  const auto exchanged = Send(command, std::nullopt);
  status.SetSize(host::kSentStatusBytes);
  status.SetAt(host::kSentResponseCode, exchanged.response_code);
  status.SetAt(host::kSentCommStatus, exchanged.comm_status);
  status.SetAt(host::kSentDeviceStatus, exchanged.device_status);
  return FirstStatusByte(exchanged);
}

void RunServices::DisplayResponseStatus(std::int16_t command, std::int16_t code) {
  const auto built = host_.BuildCommand(host_.Device().CommandName(command));
  host_.Display().Show(ResponseText(*built, code).value_or("response code " + std::to_string(code)));
}

// The values a reply brought are the device's: they replace what the run assigned to them.
Exchanged RunServices::Send(std::int16_t command, std::optional<std::int16_t> transaction) {
  auto unfetched = Unfetched(command, transaction);
  auto exchanged = unfetched ? std::move(*unfetched) : host_.Device().Exchange(command, transaction, unsaved_);
  Record(exchanged, transaction);
  for (const auto& name : exchanged.stored) {
    unsaved_.erase(name);
    std::erase(unsaved_order_, name);
  }
  if (handling_.Aborts(exchanged)) {
    aborted_ = true;
    host_.Display().Show(method_ + " stops: " + WhyStopped(exchanged));
  }
  if (exchanged.IsRead())
    for (const auto& name : exchanged.stored) host_.RunActions(name, Actions::kPostRead);
  return exchanged;
}

// What the request carries besides the run's own values goes to the device as the host holds it:
// the device's value, not blanks nor one the host may no longer hold true. A value that cannot be
// read leaves a request that cannot be built: nothing is sent, and the run stops.
std::optional<Exchanged> RunServices::Unfetched(std::int16_t command, std::optional<std::int16_t> transaction) {
  std::shared_ptr<host::DDCommand> built;
  host_.BuildingWith(unsaved_, [&] { built = host_.BuildCommand(host_.Device().CommandName(command)); });
  for (const auto& item : *TransactionOf(*built, transaction).Request()) {
    if (!item->Reference() || unsaved_.contains(item->Reference()->Name())) continue;
    try {
      host_.FetchUnlessHeld(item->Reference()->Name());
    } catch (const DeviceError& error) {
      Exchanged failed;
      failed.result = Exchanged::Result::kFailed;
      failed.command = built;
      failed.failure = std::string("its request carries a value the host could not read: ") + error.what();
      return failed;
    }
  }
  return std::nullopt;
}

// The variables a write command carried count as written whatever came back: a device that
// fell silent may have taken them.
void RunServices::Record(const Exchanged& exchanged, std::optional<std::int16_t> transaction) {
  if (exchanged.result == Exchanged::Result::kAnswered && !exchanged.Succeeded())
    host_.NoteRefused(exchanged.Problem());
  if (!exchanged.command || exchanged.command->Operation() != host::kOperationWrite) return;
  for (const auto& item : *TransactionOf(*exchanged.command, transaction).Request()) {
    if (hart::IsIndexItem(*item) || !item->Reference()) continue;
    host_.NoteWritten(item->Reference()->Name(), exchanged.Succeeded());
  }
}

std::int16_t RunServices::GetInt16(const std::string& name) { return Whole<std::int16_t>(name); }

std::int32_t RunServices::GetInt32(const std::string& name) { return Whole<std::int32_t>(name); }

template <class Int>
Int RunServices::Whole(const std::string& name) {
  const auto whole = hart::WholeOf(Current(name));
  if (!whole || *whole < std::numeric_limits<Int>::min() || *whole > std::numeric_limits<Int>::max())
    throw HostError(name + " holds no whole number of " + std::to_string(8 * sizeof(Int)) + " bits");
  return static_cast<Int>(*whole);
}

const DDValue& RunServices::Current(const std::string& name) {
  if (const auto it = unsaved_.find(name); it != unsaved_.end()) return it->second;
  host_.FetchUnlessHeld(name);
  return host_.Value(name);
}

bool RunServices::Assign(const std::string& name, DDValue value) {
  host_.Value(name);  // an unknown variable is refused here, not when the run saves
  if (unsaved_.insert_or_assign(name, std::move(value)).second) unsaved_order_.push_back(name);
  return true;
}

std::int32_t RunServices::SaveValues() {
  for (const auto& name : unsaved_order_) {
    host_.NoteSaved(name);
    host_.SetValue(name, unsaved_.at(name));
    host_.Display().Saved(name, unsaved_.at(name));
  }
  const auto saved = static_cast<std::int32_t>(unsaved_order_.size());
  unsaved_.clear();
  unsaved_order_.clear();
  return saved;
}

}  // namespace ddc::refhost
