/*
 * Exchanges one command transaction with the device. Exchange computes the command under the value
 * layer. Transact encodes the request from LayeredValues and sends it through the master. Receive
 * records the reply's status and stores its decoded values into the host, but only after the whole
 * reply has decoded. The constructor maps command numbers to names, then Identify sends the
 * finding command for the DeviceChoice and switches to the long address built from the identity
 * that reply stored. Follow keeps the choice in step with a new polling address or tag.
 */
#include "host/device/link.h"

#include <algorithm>
#include <utility>

#include "ddc/hart_codes.h"
#include "host/device/identity.h"
#include "host/hart/data_items.h"
#include "host/hart/values.h"

namespace ddc::refhost {

using host::DDValue;

namespace {

// The host's values with a layer over them, as the codec reads them. What a reply brings is held
// apart until the whole reply has been read.
class LayeredValues final : public hart::ItemValues {
 public:
  // layer_ is held by reference, so the layer must outlive this object. Transact keeps both within
  // one call.
  LayeredValues(ReferenceHost& host, const ValueLayer& layer) : host_(host), layer_(layer) {}
  // Zeros or blanks in place of a value the host does not hold would overwrite the device's own.
  DDValue Value(const std::string& name) override {
    // The layer wins over the host. A value empty in both throws, so the request is never built.
    const auto it = layer_.find(name);
    const auto& value = it == layer_.end() ? host_.Value(name) : it->second;
    if (value.IsEmpty()) throw hart::DataError("the host holds no value of " + name + ": read it or enter it first");
    return value;
  }
  // Collected, not stored. A reply that fails to decode partway leaves the host untouched, because
  // Receive returns before its storing loop.
  void Store(const std::string& name, DDValue value) override { received.emplace_back(name, std::move(value)); }
  std::shared_ptr<host::DDVarType> Type(const std::string& name) override { return host_.BuildVariable(name)->Type(); }

  std::vector<std::pair<std::string, DDValue>> received;

 private:
  ReferenceHost& host_;
  const ValueLayer& layer_;
};

// Null when the command declares no codes or not this one.
const host::DDResponseCode* Declared(const host::DDCommand& command, int code) {
  if (!command.ResponseCodes()) return nullptr;
  for (const auto& declared : *command.ResponseCodes())
    if (declared->Value() == code) return declared.get();
  return nullptr;
}

// What stands before the first language tag, else the section tagged en.
std::string English(const std::string& text) {
  constexpr std::string_view kEnglishTag = "|en|";
  if (const auto tag = text.find('|'); tag != 0) return text.substr(0, tag);
  const auto section = text.find(kEnglishTag);
  if (section == std::string::npos) return text;
  const auto start = section + kEnglishTag.size();
  return text.substr(start, text.find('|', start) - start);
}

void Fail(Exchanged& out, const char* what, const hart::CodecError& error) {
  out.result = Exchanged::Result::kFailed;
  out.failure = std::string(what) + error.what();
}

// The status of the reply and, when they count, its data, stored into the host.
void Receive(ReferenceHost& host, const host::DDTransaction& transaction, const hart::Frame& reply,
             LayeredValues& values, Exchanged& out) {
  // With the communication-error flag set, the other bits become comm_status. Nothing is decoded
  // or stored, and response_code stays 0.
  const auto status = hart::StatusOf(reply);
  if ((status.response_code & hart::kCommErrorFlag) != 0) {
    out.result = Exchanged::Result::kCommError;
    out.comm_status = status.response_code & static_cast<std::uint8_t>(~hart::kCommErrorFlag);
    return;
  }
  out.result = Exchanged::Result::kAnswered;
  out.response_code = status.response_code;
  out.device_status = status.device_status;
  const auto items = hart::ItemsOf(*transaction.Reply());
  try {
    // A response code that does not carry data decodes only the leading status items, so data from
    // a refusal never reaches the host.
    hart::DecodeItems(out.Succeeded() ? items : items.first(std::min(items.size(), hart::kReplyStatusBytes)),
                      reply.data, values);
  } catch (const hart::CodecError& error) {
    return Fail(out, "its reply does not fit its items: ", error);
  }
  // out.stored is what Follow reads and what callers learn the reply brought.
  for (auto& [name, value] : values.received) {
    host.SetValue(name, std::move(value));
    out.stored.push_back(name);
  }
}

// The frame that finds a chosen device: its address, command and request values.
struct Finding {
  hart::Address to;
  std::int16_t command;
  ValueLayer request;
};

// The tag search goes to long address 0,0,0 with the tag in the request layer. The last case uses
// std::get because WithDeviceId is the only alternative left.
Finding FindingOf(ReferenceHost& host, const DeviceChoice& choice) {
  if (const auto* at = std::get_if<AtPollingAddress>(&choice))
    return {hart::Address::Short(at->address), hart::kReadUniqueIdentifier, {}};
  if (const auto* with = std::get_if<WithTag>(&choice))
    return {hart::Address::Long(0, 0, 0), hart::kReadUniqueIdentifierWithTag, {{names::tag, with->tag}}};
  if (const auto* at = std::get_if<AtLongAddress>(&choice)) return {at->address, hart::kReadUniqueIdentifier, {}};
  return {DescribedLongAddress(host, std::get<WithDeviceId>(choice).device_id), hart::kReadUniqueIdentifier, {}};
}

}  // namespace

// With no number, the first transaction is used. The message shows 0 for an absent number, which
// throws only when the command has no transactions.
const host::DDTransaction& TransactionOf(const host::DDCommand& command, std::optional<std::int32_t> number) {
  for (const auto& transaction : *command.Transactions())
    if (!number || transaction->Number() == *number) return *transaction;
  throw host::HostError(command.Id()->Name() + " has no transaction " + std::to_string(number.value_or(0)));
}

std::optional<std::string> ResponseText(const host::DDCommand& command, int code) {
  const auto* declared = Declared(command, code);
  if (!declared || !declared->Description()) return std::nullopt;
  return *declared->Description();
}

bool Exchanged::IsRead() const { return command->Operation() == host::kOperationRead; }

// Only an answer counts. Whether its code carries data is up to hart::CarriesData and the
// command's declarations.
bool Exchanged::Succeeded() const {
  if (result != Result::kAnswered) return false;
  return hart::CarriesData(*command, response_code);
}

std::string Exchanged::Command() const {
  // A command without a number shows -1.
  return "command " + command->Id()->Name() + " (" + std::to_string(command->Number().value_or(-1)) + ")";
}

std::string Exchanged::Problem() const {
  const auto what = Command();
  switch (result) {
    case Result::kNoAnswer:
      return failure.empty() ? "the device does not answer " + what : "no answer to " + what + ": " + failure;
    case Result::kCommError:
      return "the device found communication errors " + hart::HexByte(comm_status) + " in " + what;
    case Result::kFailed: return what + ": " + failure;
    case Result::kAnswered: break;
  }
  // A warning code other than 0 still produces text, even though the exchange succeeded.
  if (response_code == 0) return {};
  const auto text = ResponseText(*command, response_code);
  return what + " answered response code " + std::to_string(response_code) + (text ? ", " + English(*text) : "");
}

DeviceError Exchanged::Error(const std::string& about) const {
  using Kind = DeviceError::Kind;
  // Answered but refused is kRefused. Sent but not answered, or an unreadable reply, is
  // kCommunication. A request that could not be built leaves sent false and gives kNotSent.
  const auto kind = result == Result::kAnswered ? Kind::kRefused : sent ? Kind::kCommunication : Kind::kNotSent;
  return DeviceError(kind, about + Problem());
}

DeviceLink::DeviceLink(ReferenceHost& host, transport::Transport& link, DeviceChoice choice)
    : host_(host), master_(link), choice_(std::move(choice)) {
  // Commands without a number cannot be exchanged. For a duplicate number, emplace keeps the first
  // name.
  for (const auto& id : host_.CommandList()) {
    const auto command = host_.BuildCommand(id->Name());
    if (command->Number()) commands_.emplace(static_cast<std::int16_t>(*command->Number()), id->Name());
  }
  // Identify runs in the constructor, so a link either knows its device or throws.
  Identify();
}

// The reply brings the identity; from then on the device is reached at its long address.
void DeviceLink::Identify() {
  const auto finding = FindingOf(host_, choice_);
  // Set first, because Transact sends to address_. After success, LongAddressOf reads the identity
  // this reply stored.
  address_ = finding.to;
  const auto identity = Exchange(finding.command, std::nullopt, finding.request);
  if (!identity.Succeeded()) throw identity.Error("no device answers " + Describe(choice_) + ": ");
  address_ = LongAddressOf(host_);
}

const std::string& DeviceLink::CommandName(std::int16_t number) const {
  const auto it = commands_.find(number);
  if (it == commands_.end()) throw host::HostError("the description declares no command " + std::to_string(number));
  return it->second;
}

Exchanged DeviceLink::Exchange(std::int16_t number, std::optional<std::int16_t> transaction,
                               const ValueLayer& layer) {
  Exchanged out;
  // The command and its transaction are both computed while the layer applies, so the layer's
  // values, such as an index, shape them.
  host_.BuildingWith(layer, [&] {
    out.command = host_.BuildCommand(CommandName(number));
    Transact(TransactionOf(*out.command, transaction), layer, out);
  });
  Follow(out);
  return out;
}

// A device found by its polling address or tag is found by the new one once it has taken it.
void DeviceLink::Follow(const Exchanged& exchanged) {
  // Only a successful exchange moves choice_, and only within its own kind. A polling address that
  // is not whole becomes 0, and a non-text tag is ignored.
  if (!exchanged.Succeeded()) return;
  for (const auto& name : exchanged.stored) {
    const auto& value = host_.Value(name);
    if (name == names::polling_address && std::holds_alternative<AtPollingAddress>(choice_))
      choice_ = AtPollingAddress{static_cast<std::uint8_t>(hart::WholeOf(value).value_or(0))};
    else if (name == names::tag && std::holds_alternative<WithTag>(choice_) && value.IsText())
      choice_ = WithTag{std::get<std::string>(value.Get())};
  }
}

void DeviceLink::Transact(const host::DDTransaction& transaction, const ValueLayer& layer, Exchanged& out) {
  LayeredValues values(host_, layer);
  hart::Bytes request;
  std::optional<hart::Frame> reply;
  try {
    // An encoding failure returns with sent still false, which Error reports as kNotSent.
    request = hart::EncodeItems(hart::ItemsOf(*transaction.Request()), values);
  } catch (const hart::CodecError& error) {
    return Fail(out, "its request cannot be built: ", error);
  }
  out.sent = true;
  try {
    reply = master_.Exchange(address_, static_cast<std::uint8_t>(*out.command->Number()), request);
  } catch (const hart::CodecError& error) {
    return Fail(out, "its reply cannot be read: ", error);
  } catch (const transport::TransportError& error) {
    // result stays kNoAnswer, with the link's text in failure.
    out.failure = error.what();  // no answer: a run tests for it as for a silent device
    return;
  }
  // No reply at all leaves kNoAnswer with an empty failure, which Problem reports as "the device
  // does not answer".
  if (reply) Receive(host_, transaction, *reply, values, out);
}

}  // namespace ddc::refhost
