/*
 * Simulates a HART slave device whose behaviour comes from a device description. Handle decodes a
 * request frame, checks that it is addressed to this device, counts the exchange and takes a
 * measurement. It then answers with a fault scheduled for that exchange, or through Answer. Answer
 * maps the command number to a described command, Select picks the transaction that the request's
 * index prefix chooses, and Perform runs an action on the decoded values and encodes the reply
 * from memory. The value store (host_ and memory_), the status flags, the fixed-current record,
 * the exchange counter and the fault map are shared by all of these steps.
 */
#include "host/sim/transmitter.h"

#include <algorithm>

#include "ddc/access_codes.h"
#include "ddc/hart_codes.h"
#include "host/hart/values.h"
#include "host/sim/defaults.h"
#include "host/sim/device_variables.h"
#include "host/sim/lengths.h"
#include "host/sim/write_rules.h"

namespace ddc::sim {

using host::DDCommand;
using host::DDDataItem;
using host::DDTransaction;
using host::DDValue;

namespace {

// A value with no whole-number reading counts as 0, so a polling address that is not whole reads
// as address 0.
std::int64_t Integer(const DDValue& value) { return hart::WholeOf(value).value_or(0); }

// Written into the current output after every measurement while multidrop holds.
constexpr double kMultidropCurrent = 4.0;  // mA

// These are the variables a write stores; index items only choose what the other items refer to.
bool IsPlainReference(const DDDataItem& item) {
  return item.Type() == host::kDataItemReference && !hart::IsIndexItem(item);
}

// The items that choose what the rest of a transaction refers to: the leading index items
// and constants of its request.
hart::DataItems IndexPrefix(const DDTransaction& transaction) {
  // Stops at the first item that is neither a constant nor an index item. For example, the items
  // [index, constant, ref, ref] give a prefix of 2, and a leading plain reference gives an empty
  // prefix.
  const auto items = hart::ItemsOf(*transaction.Request());
  const auto end = std::find_if(items.begin(), items.end(), [](const auto& item) {
    return item->Type() != host::kDataItemConstant && !hart::IsIndexItem(*item);
  });
  return items.first(static_cast<std::size_t>(end - items.begin()));
}

bool AllResolved(const DDTransaction& transaction) {
  // An item counts as resolved unless it is a reference whose target is missing, which an index
  // with no array element can produce.
  const auto resolved = [](const auto& item) { return item->Type() != host::kDataItemReference || item->Reference(); };
  const auto request = hart::ItemsOf(*transaction.Request());
  const auto reply = hart::ItemsOf(*transaction.Reply());
  return std::all_of(request.begin(), request.end(), resolved) && std::all_of(reply.begin(), reply.end(), resolved);
}

// The variables a request writes: its references that are not index items.
std::vector<std::string> WrittenNames(const DDTransaction& transaction) {
  // Keeps request order, so Write checks and stores the variables in the order the request carries
  // them.
  std::vector<std::string> names;
  for (const auto& item : *transaction.Request())
    if (IsPlainReference(*item)) names.push_back(item->Reference()->Name());
  return names;
}

// Choosing a transaction tries indices that refer to nothing; a device keeps no record of that,
// and one that runs for long must not collect it.
class Unrecorded final : public host::DDDiagnostics {
 public:
  // Drops every message.
  void Report(const std::string&) override {}
};

}  // namespace

SimulatedTransmitter::SimulatedTransmitter(IDDDataModel& description)
    : host_(description, std::make_shared<Unrecorded>()) {
  // The start time is captured once, so the clock reads 0 at construction.
  clock_ = [start = std::chrono::steady_clock::now()] { return Seconds(std::chrono::steady_clock::now() - start); };
  TakeDefaults();
  LearnCommands();
}

void SimulatedTransmitter::TakeDefaults() {
  for (const auto& [name, value] : RadarTransmitterDefaults(host_)) host_.SetValue(name, value);
  // Each identity variable takes its first enumeration entry and overrides any default for it; a
  // variable without entries keeps what the defaults gave.
  for (const auto* name : kIdentity) {
    const auto variable = host_.BuildVariable(name);
    const auto& entries = variable->Type()->EnumValues();
    if (!entries.empty()) host_.SetValue(name, entries.front().first);
  }
}

void SimulatedTransmitter::LearnCommands() {
  for (const auto& id : host_.CommandList()) {
    const auto command = host_.BuildCommand(id->Name());
    // A command without a number cannot be reached by a frame.
    if (!command->Number()) continue;
    // emplace keeps the first command declared for a number; a later duplicate is ignored.
    commands_.emplace(static_cast<std::uint8_t>(*command->Number()), id->Name());
    for (const auto& transaction : *command->Transactions())
      for (const auto& item : *transaction->Request())
        if (hart::IsIndexItem(*item) && item->Reference()) index_variables_.insert(item->Reference()->Name());
  }
}

hart::Address SimulatedTransmitter::LongAddress() const {
  return refhost::LongAddressOf(host_);
}

hart::Address SimulatedTransmitter::PollingAddress() const {
  // The whole-number value is cast to a byte; for example, 5 gives short address 5.
  return hart::Address::Short(static_cast<std::uint8_t>(Integer(Value(names::polling_address))));
}

void SimulatedTransmitter::FailAt(int exchange, Fault fault) {
  // A value of 1 keys the fault to exchanges_ + 1, the next counted request. A second fault set
  // for the same exchange replaces the first.
  if (exchange < 1) throw std::invalid_argument("a fault needs an exchange still to come, not " + std::to_string(exchange));
  faults_[exchanges_ + exchange] = fault;
}

std::uint8_t SimulatedTransmitter::DeviceStatus() const {
  // The fixed-current bit stands while a current is fixed by command and also throughout
  // multidrop.
  return static_cast<std::uint8_t>((configuration_changed_ ? hart::kStatusConfigurationChanged : 0) |
                                   (cold_start_ ? hart::kStatusColdStart : 0) |
                                   (fixed_current_ || Multidrop() ? hart::kStatusLoopCurrentFixed : 0));
}

bool SimulatedTransmitter::Unlocked() const {
  // Only decides which code refuses a write to a read-only variable.
  const auto code = Integer(Value(names::parOperationCode));
  return access::IsUnlockCode(code);
}

int SimulatedTransmitter::RequestPreambles() const {
  // Out-of-range values are pulled to the nearer preamble bound.
  return static_cast<int>(
      std::clamp<std::int64_t>(Integer(Value(names::request_preambles)), hart::kMinPreambles, hart::kMaxPreambles));
}

void SimulatedTransmitter::SetLevel(double metres) {
  level_ = metres;
  // A held level replaces any profile. SetLevelProfile leaves level_ alone, but a profile takes
  // precedence in LevelAt.
  profile_.reset();
}

double SimulatedTransmitter::LevelAt(Seconds now) {
  // Without a profile or a held level, the level is read once from the stored measured level and
  // converted to metres. For example, 250 in a unit of 0.01 m gives 2.5 m. The result is then
  // cached, so later changes to that variable do not move it.
  if (profile_) return profile_->At(now.count());
  if (!level_) level_ = hart::RealOf(Value(names::parMeasuredLevel)).value_or(0) * MetresPerDistanceUnit(host_);
  return *level_;
}

void SimulatedTransmitter::Measure() {
  const auto now = clock_();
  const bool multidrop = Multidrop();
  // The last argument tells the measurement that the loop current is held.
  measurement_.Update(host_, now, LevelAt(now), fixed_current_.has_value() || multidrop);
  // Set after Update, so the stored output reads 4 mA whatever Update left there.
  if (multidrop) host_.SetValue(names::parCurrentOutput, kMultidropCurrent);
}

int SimulatedTransmitter::ResponsePreambles() const {
  return static_cast<int>(
      std::clamp<std::int64_t>(Integer(Value(names::response_preambles)), hart::kMinPreambles, hart::kMaxPreambles));
}

bool SimulatedTransmitter::AddressedToMe(const hart::Frame& frame) const {
  // Short frames are answered only for command 0 at the polling address. Long frames are answered
  // at the device's own long address, or at the broadcast address for command 11.
  if (!frame.address.is_long)
    return frame.command == hart::kReadUniqueIdentifier && frame.address.SameDevice(PollingAddress());
  return frame.address.SameDevice(LongAddress()) ||
         (frame.address.IsBroadcast() && frame.command == hart::kReadUniqueIdentifierWithTag);
}

std::optional<hart::Bytes> SimulatedTransmitter::Handle(hart::ByteView request) {
  hart::Frame frame;
  try {
    frame = hart::DecodeFrame(request);
  } catch (const hart::FrameError&) {
    return std::nullopt;  // a device cannot answer what it could not read
  }
  // Frames that are rejected are neither counted nor measured for.
  if (frame.type != hart::FrameType::kRequest || !AddressedToMe(frame)) return std::nullopt;
  // The count comes before the fault lookup so that FailAt(1) hits this very request. The
  // measurement comes before answering so that reads return fresh values.
  ++exchanges_;
  Measure();
  std::optional<hart::Frame> reply;
  // extract removes the fault, so it fires only once.
  if (auto fault = faults_.extract(exchanges_))
    reply = FaultReply(frame, fault.mapped());
  else
    reply = Answer(frame);
  // Silence comes from a no-answer fault or from an action that chose not to answer.
  if (!reply) return std::nullopt;
  return hart::EncodeFrame(*reply, ResponsePreambles());
}

std::optional<hart::Frame> SimulatedTransmitter::FaultReply(const hart::Frame& request, const Fault& fault) {
  switch (fault.kind) {
    case Fault::Kind::kNoAnswer: return std::nullopt;
    case Fault::Kind::kCommError:
      // Goes through Addressed rather than Reply, so the second status byte is 0 instead of the
      // device status, no data follows, and the cold-start bit stays pending.
      return Addressed(request, {static_cast<std::uint8_t>(hart::kCommErrorFlag | fault.code), 0});
    case Fault::Kind::kResponseCode:
      // A code that carries data runs the command as usual; any other code answers alone.
      return CarriesData(request.command, fault.code) ? Warned(request, fault.code) : Reply(request, fault.code);
  }
  // Reached only by a kind outside the enum.
  return std::nullopt;
}

bool SimulatedTransmitter::CarriesData(std::uint8_t command, std::uint8_t code) {
  const auto known = commands_.find(command);
  // An unknown command number counts as carrying no data, so the fault code is answered alone.
  return known != commands_.end() && hart::CarriesData(*host_.BuildCommand(known->second), code);
}

// The command done as usual, its success answered with the warning; an error stays the answer.
std::optional<hart::Frame> SimulatedTransmitter::Warned(const hart::Frame& request, std::uint8_t code) {
  auto reply = Answer(request);
  // Only a success is overwritten, in the first data byte where HART frames carry the response
  // code. A refusal or a silent outcome is returned unchanged.
  if (reply && hart::StatusOf(*reply).response_code == hart::kResponseSuccess) reply->data[0] = code;
  return reply;
}

std::optional<hart::Frame> SimulatedTransmitter::Reply(const hart::Frame& request, std::uint8_t response_code,
                                                       hart::ByteView data) {
  auto reply = Addressed(request, {response_code, DeviceStatus()}, data);
  // Cleared after the status is built, so the cold-start bit appears in exactly one reply.
  cold_start_ = false;  // reported once
  return reply;
}

hart::Frame SimulatedTransmitter::Addressed(const hart::Frame& request, hart::ReplyStatus status,
                                            hart::ByteView data) const {
  auto reply = hart::MakeReply(request, status, data);
  if (request.address.IsBroadcast()) {  // the answer tells the master who was found
    reply.address = LongAddress();
    // The master bit is taken from the request so that the reply goes to the master that asked.
    reply.address.primary_master = request.address.primary_master;
  }
  return reply;
}

std::variant<SimulatedTransmitter::Selected, std::uint8_t> SimulatedTransmitter::Select(const std::string& name,
                                                                                        hart::ByteView data) {
  // The command is built once and reused for transactions with an empty prefix.
  const auto command = host_.BuildCommand(name);
  std::optional<std::uint8_t> refusal;
  const auto count = command->Transactions()->Count();
  for (std::size_t k = 0; k < count; ++k) {
    const auto prefix = IndexPrefix(*command->Transactions()->Item(k));
    // A request that is too short remembers too-few-bytes only if no other refusal has been
    // recorded; a later transaction may still match.
    if (data.size() < hart::ItemBytes(prefix, memory_)) {
      refusal = refusal.value_or(hart::kResponseTooFewBytes);
      continue;
    }
    try {
      // Decodes into memory_ itself, so the index values stay stored even if this transaction is
      // then refused or skipped.
      hart::DecodeItems(prefix, data, memory_);
    } catch (const hart::DataError&) {
      continue;  // its constants select another transaction
    }
    // With a prefix, the command is rebuilt so that its references resolve at the index values
    // just stored.
    const auto built = prefix.empty() ? command : host_.BuildCommand(name);
    const auto transaction = built->Transactions()->Item(k);
    if (AllResolved(*transaction)) return Selected{built, transaction};
    // Replaces any earlier refusal. An unresolved item without a prefix answers device-specific;
    // one behind an index answers invalid selection.
    refusal = prefix.empty() ? hart::kResponseDeviceSpecific : hart::kResponseInvalidSelection;
  }
  // Reached with no refusal when every transaction's constants mismatched.
  return refusal.value_or(hart::kResponseInvalidSelection);
}

SimulatedTransmitter::Action SimulatedTransmitter::ActionFor(const DDCommand& command) const {
  static const std::map<std::uint8_t, Action> device_actions = {
      {hart::kReadUniqueIdentifierWithTag, &SimulatedTransmitter::MatchTag},
      {hart::kResetConfigurationChangeFlag, &SimulatedTransmitter::ClearConfigurationChanged},
      {hart::kEnterExitFixedCurrentMode, &SimulatedTransmitter::FixLoopCurrent},
      {hart::kPerformMasterReset, &SimulatedTransmitter::Restart},
  };
  // The operation is checked before the command number, so a read or write command is never
  // dispatched through the map below.
  if (command.Operation() == host::kOperationRead) return &SimulatedTransmitter::Read;
  if (command.Operation() == host::kOperationWrite) return &SimulatedTransmitter::Write;
  const auto it = device_actions.find(static_cast<std::uint8_t>(command.Number().value_or(-1)));
  return it == device_actions.end() ? nullptr : it->second;
}

// A description that cannot place an item (a type the wire cannot carry, an unknown name) makes
// the device answer with its own error rather than fall silent.
std::optional<hart::Frame> SimulatedTransmitter::Answer(const hart::Frame& request) {
  const auto known = commands_.find(request.command);
  // A number that was not learned at construction is answered as not implemented.
  if (known == commands_.end()) return Reply(request, hart::kResponseNotImplemented);
  try {
    const auto chosen = Select(known->second, request.data);
    if (const auto* code = std::get_if<std::uint8_t>(&chosen)) return Reply(request, *code);
    return Perform(request, std::get<Selected>(chosen));
  } catch (const hart::DataError&) {
    // Errors from the description during selection or execution answer device-specific instead of
    // falling silent.
    return Reply(request, hart::kResponseDeviceSpecific);
  } catch (const host::HostError&) {
    return Reply(request, hart::kResponseDeviceSpecific);
  }
}

std::optional<hart::Frame> SimulatedTransmitter::Perform(const hart::Frame& request, const Selected& selected) {
  const auto action = ActionFor(*selected.command);
  // The action is checked before the request items are decoded.
  if (!action) return Reply(request, hart::kResponseNotImplemented);
  const auto items = hart::ItemsOf(*selected.transaction->Request());
  if (request.data.size() < hart::ItemBytes(items, memory_)) return Reply(request, hart::kResponseTooFewBytes);
  // Values are decoded into pending, not memory_, so memory_ changes only when an action stores
  // them.
  PendingValues pending(memory_);
  hart::DecodeItems(items, request.data, pending);
  const auto outcome = (this->*action)(selected, pending);
  // Only MatchTag's mismatch gets here.
  if (!outcome.answer) return std::nullopt;
  if (outcome.response_code != hart::kResponseSuccess) return Reply(request, outcome.response_code);
  const auto reply_items = hart::ReplyDataItems(*selected.transaction->Reply());
  // Reply data is encoded from memory_, so a write echoes what was stored and a read returns
  // current memory.
  return Reply(request, hart::kResponseSuccess, hart::EncodeItems(reply_items, memory_));
}

SimulatedTransmitter::Outcome SimulatedTransmitter::Read(const Selected&, PendingValues&) { return {}; }

SimulatedTransmitter::Outcome SimulatedTransmitter::Write(const Selected& selected, PendingValues& pending) {
  // Every written variable is checked before any is stored, so a single refusal leaves all of them
  // unchanged.
  const auto names = WrittenNames(*selected.transaction);
  for (const auto& name : names)
    if (auto refusal = CheckWrite(*host_.BuildVariable(name), pending.Value(name), Unlocked()))
      return {true, ResponseFor(*refusal, *selected.command)};
  Store(names, pending);
  configuration_changed_ = true;
  return {};
}

void SimulatedTransmitter::Store(const std::vector<std::string>& written, PendingValues& pending) {
  // A new unit is recognised only when the distance unit is written with a value that differs from
  // the stored one.
  const bool new_unit = std::find(written.begin(), written.end(), names::parDistanceUnit) != written.end() &&
                        pending.Value(names::parDistanceUnit) != Value(names::parDistanceUnit);
  // The scales are taken before the store, while the old unit still stands, and applied after it.
  const auto lengths = new_unit ? LengthScales(host_) : std::map<std::string, double>{};
  for (const auto& name : written) memory_.Store(name, pending.Value(name));
  if (new_unit) ConvertLengths(host_, lengths);
  // Writing a non-zero polling address ends the fixed-current mode and restores the measured
  // value.
  if (Multidrop()) EndFixedCurrent();  // the loop current is multidrop's now
}

SimulatedTransmitter::Outcome SimulatedTransmitter::MatchTag(const Selected& selected, PendingValues& pending) {
  const auto items = hart::ItemsOf(*selected.transaction->Request());
  // Compares the request bytes with the same items encoded from memory. A mismatch makes answer
  // false, so the device stays silent.
  return {hart::EncodeItems(items, pending) == hart::EncodeItems(items, memory_), hart::kResponseSuccess};
}

SimulatedTransmitter::Outcome SimulatedTransmitter::ClearConfigurationChanged(const Selected&, PendingValues&) {
  configuration_changed_ = false;
  return {};
}

// A current of 0 leaves the fixed mode.
SimulatedTransmitter::Outcome SimulatedTransmitter::FixLoopCurrent(const Selected& selected, PendingValues& pending) {
  if (Multidrop()) return {true, hart::kResponseMultidrop};
  for (const auto& name : WrittenNames(*selected.transaction)) {
    const auto value = pending.Value(name);
    // Uses CheckValue rather than CheckWrite, so writability and the lock are not consulted here.
    if (auto refusal = CheckValue(*host_.BuildVariable(name), value))
      return {true, ResponseFor(*refusal, *selected.command)};
    if (value == 0) {
      EndFixedCurrent();
      continue;
    }
    // Only the first fix saves the measured value. For example, after measuring 12.3, fixing 8 and
    // then 16 keeps 12.3, and a later 0 restores 12.3.
    if (!fixed_current_) fixed_current_ = FixedCurrent{name, memory_.Value(name)};
    memory_.Store(name, value);
  }
  return {};
}

void SimulatedTransmitter::EndFixedCurrent() {
  // Does nothing when no current is fixed.
  if (!fixed_current_) return;
  memory_.Store(fixed_current_->variable, fixed_current_->measured);
  fixed_current_.reset();
}

SimulatedTransmitter::Outcome SimulatedTransmitter::Restart(const Selected&, PendingValues&) {
  EndFixedCurrent();
  // The next Reply carries the cold-start bit and then clears it; stored values are kept.
  cold_start_ = true;
  return {};
}

}  // namespace ddc::sim
