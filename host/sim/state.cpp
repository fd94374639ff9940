// Keeping the simulated transmitter between runs: its identity, status and every value it holds.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "ddc/hart_codes.h"
#include "host/sim/device_variables.h"
#include "host/sim/transmitter.h"
#include "host/sim/write_rules.h"

namespace ddc::sim {

using host::DDValue;
using nlohmann::json;

namespace {

// Keys of the saved state: device holds the identity, status the flags, counter and raised bits,
// and values the held variables by name.
constexpr const char* kDevice = "device";
constexpr const char* kStatus = "status";
constexpr const char* kValues = "values";
constexpr const char* kConfigurationChanged = "configuration_changed";
constexpr const char* kConfigurationChanges = "configuration_changes";
constexpr const char* kColdStart = "cold_start";
constexpr const char* kRaised = "raised";

// Floats that are not a number travel as null, which JSON has in their place.
json ToJson(const DDValue& value) {
  // Empty values and NaN become null; any other alternative goes into json as it is.
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, double>) return std::isnan(v) ? json(nullptr) : json(v);
        else return v;
      },
      value.Get());
}

DDValue FromJson(const std::string& name, const json& value) {
  // Null reads back as NaN. Empty values are never exported, so a null comes from a NaN float.
  if (value.is_null()) return std::nan("");
  // The integer test comes first, so 5 stays whole, while 5.0 is read as a double.
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  throw StateError("value of " + name + " is neither a number nor text");
}

const json& Member(const json& object, const char* key) {
  // Also throws when the parent is not an object, so a "device" that is an array is refused.
  if (!object.is_object() || !object.contains(key)) throw StateError(std::string("the state has no \"") + key + "\"");
  return object.at(key);
}

bool Flag(const json& status, const char* key) {
  const auto& flag = Member(status, key);
  if (!flag.is_boolean()) throw StateError(std::string("status \"") + key + "\" is not true or false");
  return flag.get<bool>();
}

// The configuration change counter the state kept; 0 where it keeps none, as states written
// before could.
std::uint16_t ChangeCounter(const json& status) {
  if (!status.contains(kConfigurationChanges)) return 0;
  const auto& changes = status.at(kConfigurationChanges);
  // The range is checked before the cast, since 70000 would otherwise wrap to 4464.
  if (!changes.is_number_integer() || changes.get<std::int64_t>() < 0 ||
      changes.get<std::int64_t>() > std::numeric_limits<std::uint16_t>::max())
    throw StateError(std::string("status \"") + kConfigurationChanges + "\" is not a whole number from 0 to 65535");
  return static_cast<std::uint16_t>(changes.get<std::int64_t>());
}

json RaisedNames(std::uint8_t raised) {
  json names = json::array();
  // Names follow the order of kStatusBitNames.
  for (const auto& [bit, name] : hart::kStatusBitNames)
    if (raised & bit) names.push_back(name);
  return names;
}

// The bits the status names as raised; none where it names none, as states written before could.
std::uint8_t Raised(const json& status) {
  if (!status.contains(kRaised)) return 0;
  const auto& names = status.at(kRaised);
  if (!names.is_array()) throw StateError(std::string("status \"") + kRaised + "\" is not a list of status bits");
  std::uint8_t raised = 0;
  for (const auto& name : names) {
    const auto known = std::find_if(std::begin(hart::kStatusBitNames), std::end(hart::kStatusBitNames),
                                    [&](const auto& bit) { return name == bit.name; });
    // An unknown name throws rather than being dropped; a name listed twice sets the same bit
    // again and changes nothing.
    if (known == std::end(hart::kStatusBitNames)) throw StateError("status raises " + name.dump() + ", no status bit");
    raised |= known->bit;
  }
  return raised;
}

}  // namespace

std::string SimulatedTransmitter::ExportState() {
  json state;
  // The identity is stored apart from the values, so ImportState can refuse another device's state
  // before reading any value.
  for (const auto* name : kIdentity) state[kDevice][name] = ToJson(Value(name));
  state[kStatus] = {{kConfigurationChanged, configuration_changed_},
                    {kConfigurationChanges, configuration_changes_},
                    {kColdStart, cold_start_},
                    {kRaised, RaisedNames(raised_)}};
  state[kValues] = json::object();
  for (const auto& item : *host_.Items()) {
    const auto& name = item->Id()->Name();
    // Index variables and empty values are left out; ImportState refuses index variables, so a
    // state this writes can be read back.
    if (item->Id()->Kind() != host::kVariableKind || index_variables_.count(name) || Value(name).IsEmpty()) continue;
    state[kValues][name] = ToJson(Value(name));
  }
  // Indented by two, with a final newline.
  return state.dump(2) + "\n";
}

void SimulatedTransmitter::ImportState(const std::string& text) {
  // With exceptions off, bad JSON yields a discarded value instead of throwing.
  const auto state = json::parse(text, nullptr, false);
  if (state.is_discarded()) throw StateError("the state is not valid JSON");
  for (const auto* name : kIdentity)
    if (Member(Member(state, kDevice), name) != ToJson(Value(name)))
      throw StateError(std::string("the state belongs to another device: its ") + name + " is " +
                       Member(Member(state, kDevice), name).dump() + ", not " + ToJson(Value(name)).dump());
  const auto& status = Member(state, kStatus);
  // Every status field is read and checked before any value changes, so a bad status leaves the
  // device as it was.
  const bool configuration_changed = Flag(status, kConfigurationChanged);
  const bool cold_start = Flag(status, kColdStart);
  const auto raised = Raised(status);
  const auto changes = ChangeCounter(status);
  const auto& values = Member(state, kValues);
  if (!values.is_object()) throw StateError("the state's values are not an object");
  std::map<std::string, DDValue> taken;
  for (const auto& [name, value] : values.items()) {
    // A name the description does not have as a variable, or an index variable, refuses the whole
    // state before any value is set.
    if (!host_.Find(name, host::kVariableKind) || index_variables_.count(name))
      throw StateError("the state holds " + name + ", which the device does not keep");
    taken[name] = FromJson(name, value);
  }
  // Status members are assigned only after TakeHeld succeeds, so a refused value leaves the flags
  // and counters unchanged too.
  TakeHeld(taken);
  configuration_changed_ = configuration_changed;
  configuration_changes_ = changes;
  cold_start_ = cold_start;
  raised_ = raised;
}

// Each value is checked against its variable as built at the state's own values, since limits
// and entries follow the units and modes the state holds.
void SimulatedTransmitter::TakeHeld(const std::map<std::string, DDValue>& taken) {
  // Every value is set before any is checked, so the order of names in taken has no effect on the
  // result.
  std::map<std::string, DDValue> before;
  for (const auto& [name, value] : taken) {
    before[name] = Value(name);
    SetValue(name, value);
  }
  for (const auto& [name, value] : taken) {
    if (const auto refusal = CheckHeld(*host_.BuildVariable(name), value)) {
      // On the first refusal, every taken name gets back the value it had before, then the error
      // names the refused variable.
      for (auto& [restored, old] : before) SetValue(restored, std::move(old));
      throw StateError("the device cannot hold the value of " + name + ": " + refusal->why);
    }
  }
}

}  // namespace ddc::sim
