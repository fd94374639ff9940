/*
 * Reads and writes single device variables. For each variable it finds, in the description, a
 * command transaction that carries it, and exchanges that transaction over the host's device link.
 * CarrierOf picks the carrier for a variable and direction and keeps it. It prefers a transaction
 * whose index variable can be set so the transaction carries the variable, and otherwise takes the
 * first unindexed one. Read may swap in an unindexed read that also brings more of the wanted
 * values. Write first reads any other request variable the host lacks, then sends, stores, runs
 * post-write actions and reads the refresh relations the write triggers. The carrier, direct-read,
 * unreadable and dynamic-value caches persist on the DeviceAccess across calls.
 */
#include "host/device/access.h"

#include <algorithm>

#include "host/device/dynamic_values.h"
#include "host/hart/data_items.h"
#include "host/hart/values.h"
#include "host/methods/run_display.h"

namespace ddc::refhost {

using host::DDCommand;
using host::DDTransaction;
using host::DDValue;
using host::HostError;

namespace {

// The variables whose values select what the rest of the transaction refers to.
std::vector<std::string> IndexVariables(const DDTransaction& transaction) {
  // Only request items that are index items and reference a variable count, so a transaction with
  // none is treated as unindexed by every caller.
  std::vector<std::string> names;
  for (const auto& item : *transaction.Request())
    if (hart::IsIndexItem(*item) && item->Reference()) names.push_back(item->Reference()->Name());
  return names;
}

// Whether the reply (read) or the request (write) carries the variable's value.
bool Carries(const DDTransaction& transaction, const std::string& variable, bool read) {
  // Index items are excluded, so a variable that only selects the index is never counted as
  // carried, even when it appears in the request.
  const auto& items = read ? *transaction.Reply() : *transaction.Request();
  return std::any_of(items.begin(), items.end(), [&](const auto& item) {
    return !hart::IsIndexItem(*item) && item->Reference() && item->Reference()->Name() == variable;
  });
}

// An index the index variable can take: one of its index values, else within its limits.
bool Admits(const host::DDVarType& type, const DDValue& index) {
  // A type with an explicit list of index values admits only those values, whatever its limits
  // say.
  if (const auto& values = type.IndexValues())
    return std::any_of(values->begin(), values->end(), [&](std::int16_t v) { return index == v; });
  // A value with no real reading is checked as 0.
  return hart::WithinLimits(type, hart::RealOf(index).value_or(0));
}

}  // namespace

void DeviceAccess::Read(const std::string& variable) { Read(variable, {}); }

// Returns the names the reply stored, which ReadEach uses to skip variables that came along with
// an earlier read.
std::vector<std::string> DeviceAccess::Read(const std::string& variable, const std::set<std::string>& wanted) {
  host_.Value(variable);  // an unknown name is refused before anything is looked for
  const Carrier* carrier = &CarrierOf(variable, Direction::kRead);
  std::ptrdiff_t most_along = 0;  // wanted values a reply brings besides the variable
  for (const auto& read : DirectReads()) {
    if (!read.brought.contains(variable)) continue;
    const auto along = std::count_if(read.brought.begin(), read.brought.end(),
                                     [&](const auto& name) { return name != variable && wanted.contains(name); });
    // The comparison is strict, so a direct read replaces the carrier only when it brings at least
    // one wanted value, and on a tie the first one found stays. For example, with A and B wanted,
    // a read bringing the variable and A scores 1, and a later one bringing A and B scores 2 and
    // wins.
    if (along > most_along) {
      carrier = &read.carrier;
      most_along = along;
    }
  }
  // The carrier's own index layer is sent, because an indexed carrier only carries the variable
  // with its index variable set.
  const auto exchanged = Transfer(variable, *carrier, carrier->index);
  // Post-read actions run for every stored name, not just the requested variable, because each of
  // those values changed.
  for (const auto& name : exchanged.stored) host_.RunActions(name, Actions::kPostRead);
  return exchanged.stored;
}

std::set<std::string> DeviceAccess::ReadEach(const std::vector<std::string>& variables,
                                             const std::set<std::string>& wanted) {
  std::set<std::string> brought;
  // A variable stored by an earlier read in this loop is not read again, so the loop makes at most
  // one exchange per variable listed.
  for (const auto& variable : variables)
    if (!brought.contains(variable))
      for (auto& name : Read(variable, wanted)) brought.insert(std::move(name));
  return brought;
}

void DeviceAccess::Write(const std::string& variable, DDValue value) {
  const auto& held = host_.Value(variable);  // an unknown variable is a HostError
  // The old value is copied before anything changes, and it is nullopt when the host held nothing,
  // so the watcher can tell a first value from a change.
  const auto before = host_.Held(variable) ? std::optional(held) : std::nullopt;
  const auto& carrier = CarrierOf(variable, Direction::kWrite);
  auto layer = carrier.index;
  // The written value goes into a copy of the carrier's index layer, so the cached carrier keeps
  // only its index.
  layer[variable] = value;
  // This must run before the transfer so that every other variable in the request has a value when
  // the frame is built.
  ReadUnheld(variable, carrier, layer);
  const auto exchanged = Transfer(variable, carrier, layer);
  // If the reply stored the variable, the device's value stands. Only otherwise does the host take
  // the value as written.
  if (std::find(exchanged.stored.begin(), exchanged.stored.end(), variable) == exchanged.stored.end())
    host_.SetValue(variable, std::move(value));
  if (watch_writes_) watch_writes_(variable, before);
  host_.RunActions(variable, Actions::kPostWrite);
  Refresh(variable);
}

// Only the host's copy changes, and post-edit actions run. Nothing is sent to the device.
void DeviceAccess::Edit(const std::string& variable, DDValue value) {
  host_.SetValue(variable, std::move(value));
  host_.RunActions(variable, Actions::kPostEdit);
}

bool DeviceAccess::Readable(const std::string& variable) {
  // Only failures are remembered. A success leaves its carrier in the carrier cache, so repeat
  // checks stay cheap either way.
  if (unreadable_.contains(variable)) return false;
  try {
    CarrierOf(variable, Direction::kRead);
  } catch (const HostError&) {
    unreadable_.insert(variable);
    return false;
  }
  return true;
}

bool DeviceAccess::Current(const std::string& variable) { return host_.Held(variable) && !Dynamic(variable); }

bool DeviceAccess::Dynamic(const std::string& variable) {
  // The dynamic set is computed once, on first use, and reused for every later query.
  if (!dynamic_) dynamic_ = DynamicValues(host_);
  return dynamic_->contains(variable);
}

Exchanged DeviceAccess::Transfer(const std::string& variable, const Carrier& carrier, const ValueLayer& layer) {
  auto exchanged = host_.Device().Exchange(carrier.command, carrier.transaction, layer);
  // A failed exchange throws an error prefixed with the variable's name. A warning from a
  // successful exchange is only shown, and its stored values are still returned.
  if (!exchanged.Succeeded()) throw exchanged.Error(variable + ": ");
  if (const auto warning = exchanged.Problem(); !warning.empty()) host_.Display().Show(variable + ": " + warning);
  return exchanged;
}

// The variables the write's request carries besides the written one go back to the device as the
// host holds them; one it does not hold is read first, so that the device gets its own value back
// instead of blanks.
void DeviceAccess::ReadUnheld(const std::string& written, const Carrier& carrier, const ValueLayer& layer) {
  std::shared_ptr<DDCommand> command;
  // The command is rebuilt with the layer in place so that index-dependent request items resolve
  // to the variables actually sent.
  host_.BuildingWith(layer, [&] { command = host_.BuildCommand(host_.Device().CommandName(carrier.command)); });
  for (const auto& item : *TransactionOf(*command, carrier.transaction).Request()) {
    // Variables the layer already sets, such as the written one and its index variable, are sent
    // as given.
    if (!item->Reference() || layer.contains(item->Reference()->Name())) continue;
    const auto& other = item->Reference()->Name();
    // Only a variable whose host value is empty is read, so a held value is sent back unchanged.
    if (!host_.Value(other).IsEmpty()) continue;
    try {
      Read(other);
    } catch (const DeviceError& error) {
      throw DeviceError(error.GetKind(), written + ": its write carries " + other +
                                             ", which the host does not hold and could not read: " + error.what());
    }
  }
}

// The variables of every refresh relation the written one triggers, in relation order.
void DeviceAccess::Refresh(const std::string& written) {
  // Relations are visited in the host's list order, and every triggered one is read in full. A
  // variable in two relations is read twice.
  for (const auto& id : host_.RelationList()) {
    if (id->Kind() != host::kRefreshRelationKind) continue;
    const auto relation = host_.BuildRefreshRelation(id->Name());
    const auto& triggers = *relation->TriggerItems();
    if (std::none_of(triggers.begin(), triggers.end(), [&](const auto& t) { return t->Name() == written; })) continue;
    for (const auto& item : *relation->RefreshItems()) ReadShowingFailure(item->Name());
  }
}

// A failed refresh read is shown rather than thrown, so one failing read does not abort a write
// that already succeeded.
void DeviceAccess::ReadShowingFailure(const std::string& variable) {
  try {
    Read(variable);
  } catch (const HostError& error) {
    host_.Display().Show(error.what());
  }
}

DeviceAccess::Carrier DeviceAccess::Carrier::At(const DDCommand& command, const DDTransaction& transaction,
                                                 ValueLayer index) {
  // A transaction without a number is recorded as transaction 0.
  return {static_cast<std::int16_t>(*command.Number()), static_cast<std::int16_t>(transaction.Number().value_or(0)),
          std::move(index)};
}

const DeviceAccess::Carrier& DeviceAccess::CarrierOf(const std::string& variable, Direction direction) {
  const auto key = std::make_pair(variable, direction);
  // Both successful and failed lookups rebuild every command, so only the successful result is
  // cached here. Readable caches the failures.
  if (const auto known = carriers_.find(key); known != carriers_.end()) return known->second;
  const bool read = direction == Direction::kRead;
  const auto operation = read ? host::kOperationRead : host::kOperationWrite;
  std::vector<std::shared_ptr<DDCommand>> commands;
  for (const auto& id : host_.CommandList()) {
    auto command = host_.BuildCommand(id->Name());
    if (command->Operation() == operation) commands.push_back(std::move(command));
  }
  // An indexed carrier wins whenever one exists. The unindexed scan below fills the carrier only
  // while it is still empty, so the first match in command order is kept.
  auto carrier = IndexedCarrier(variable, direction, commands);
  for (const auto& command : commands)
    for (const auto& transaction : *command->Transactions())
      if (!carrier && IndexVariables(*transaction).empty() && Carries(*transaction, variable, read))
        carrier = Carrier::At(*command, *transaction, {});
  // A HostError here is what Readable catches to mark a variable unreadable.
  if (!carrier) throw HostError(variable + ": no command " + (read ? "reads" : "writes") + " it");
  return carriers_.emplace(key, std::move(*carrier)).first->second;
}

const std::vector<DeviceAccess::Bringing>& DeviceAccess::DirectReads() {
  // Built on first call. Only unindexed read transactions are listed, since their replies do not
  // depend on an index value.
  if (direct_reads_) return *direct_reads_;
  auto& reads = direct_reads_.emplace();
  for (const auto& id : host_.CommandList()) {
    const auto command = host_.BuildCommand(id->Name());
    if (command->Operation() != host::kOperationRead) continue;
    for (const auto& transaction : *command->Transactions()) {
      if (!IndexVariables(*transaction).empty()) continue;
      auto& read = reads.emplace_back(Bringing{Carrier::At(*command, *transaction, {}), {}});
      for (const auto& item : *transaction->Reply())
        if (item->Reference()) read.brought.insert(item->Reference()->Name());
    }
  }
  return reads;
}

std::optional<DeviceAccess::Carrier> DeviceAccess::IndexedCarrier(
    const std::string& variable, Direction direction, const std::vector<std::shared_ptr<DDCommand>>& commands) {
  // The indices are collected once and reused for every transaction and index variable tried.
  const auto indices = IndicesOf(variable);
  for (const auto& command : commands)
    for (const auto& transaction : *command->Transactions())
      for (const auto& index_variable : IndexVariables(*transaction))
        if (auto layer = IndexCarrying(variable, direction, *command, *transaction, index_variable, indices))
          return Carrier::At(*command, *transaction, std::move(*layer));
  return std::nullopt;
}

// The first index, of those the index variable admits, at which the transaction carries the
// variable, as a layer setting the index variable.
std::optional<ValueLayer> DeviceAccess::IndexCarrying(const std::string& variable, Direction direction,
                                                      const DDCommand& command, const DDTransaction& transaction,
                                                      const std::string& index_variable,
                                                      const std::vector<DDValue>& indices) {
  const auto type = host_.BuildVariable(index_variable)->Type();
  for (const auto& index : indices) {
    // Indices the index variable's type would refuse are skipped before any command is rebuilt.
    if (!Admits(*type, index)) continue;
    const ValueLayer layer{{index_variable, index}};
    std::shared_ptr<DDCommand> rebuilt;
    host_.BuildingWith(layer, [&] { rebuilt = host_.BuildCommand(command.Id()->Name()); });
    // The transaction is looked up again by number in the rebuilt command, because its items may
    // differ under the index.
    if (Carries(TransactionOf(*rebuilt, transaction.Number()), variable, direction == Direction::kRead)) return layer;
  }
  return std::nullopt;
}

// Every index at which an item array names the variable.
std::vector<DDValue> DeviceAccess::IndicesOf(const std::string& variable) {
  std::vector<DDValue> indices;
  for (const auto& item : *host_.Items()) {
    // Only arrays are searched. An element counts when it names the variable as a variable and has
    // an index, so a variable in several arrays yields several indices, in item order.
    if (item->Id()->Kind() != host::kArrayKind) continue;
    const auto array = host_.BuildArray(item->Id()->Name());
    if (!array->Elements()) continue;
    for (const auto& element : *array->Elements())
      if (element->Item() && element->Index() && element->Item()->Kind() == host::kVariableKind &&
          element->Item()->Name() == variable)
        indices.emplace_back(*element->Index());
  }
  return indices;
}

}  // namespace ddc::refhost
