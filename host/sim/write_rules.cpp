/*
 * Decides whether a variable may take a value and which response code refuses it. CheckWrite adds
 * writability to CheckValue, and CheckValue adds float limits and a NaN check to CheckHeld.
 * CheckHeld tests the fit on the wire, then entries and bits, then limits for non-float types
 * only, so a held state may keep a float outside its limits. Each Refusal lists codes in order of
 * preference, and ResponseFor picks the first one the command declares.
 */
#include "host/sim/write_rules.h"

#include <cmath>
#include <cstdio>

#include "host/hart/data_items.h"
#include "host/hart/frame.h"
#include "host/hart/values.h"

namespace ddc::sim {

using host::DDValue;
using host::DDVarType;

namespace {

// The specific code comes first, and invalid selection follows for a command that declares only
// that.
const std::vector<std::uint8_t> kInvalidValue = {hart::kResponseInvalidValue, hart::kResponseInvalidSelection};
const std::vector<std::uint8_t> kTooLow = {hart::kResponseTooLow, hart::kResponseInvalidSelection};
const std::vector<std::uint8_t> kTooHigh = {hart::kResponseTooHigh, hart::kResponseInvalidSelection};

using Rule = std::optional<Refusal> (*)(const DDVarType&, double value);

// The type's bytes on the wire refuse it. A variable of a type no frame carries is not checked
// here: the device keeps it, but never sends it.
std::optional<Refusal> UnfitForTheWire(const host::DDVariable& variable, const DDValue& value) {
  // Any "name: " prefix is stripped from the encoder's message; for example, "level: too long"
  // becomes "too long".
  const auto& name = variable.Id()->Name();
  std::optional<hart::WireType> wire;
  try {
    wire = hart::WireTypeOf(name, *variable.Type());
  } catch (const hart::DataError&) {
    // Types with no wire form are not checked.
    return std::nullopt;
  }
  try {
    hart::Bytes bytes;
    hart::PutValue(bytes, value, *wire, name);
  } catch (const hart::DataError& error) {
    std::string why = error.what();
    if (const auto named = name + ": "; why.starts_with(named)) why.erase(0, named.size());
    return Refusal{kInvalidValue, why};
  }
  return std::nullopt;
}

std::optional<Refusal> NotAnEntry(const DDVarType& type, double value) {
  if (type.Kind() != host::kEnumeratedType) return std::nullopt;
  for (const auto& [key, entry] : type.EnumValues())
    if (key == value) return std::nullopt;
  return Refusal{kInvalidValue, hart::NumberText(value) + " is none of its entries"};
}

std::optional<Refusal> UnknownBits(const DDVarType& type, double value) {
  if (type.Kind() != host::kBitEnumeratedType) return std::nullopt;
  std::int64_t known = 0;
  for (const auto& [bit, entry] : type.BitEnumValues()) known |= bit;
  // For example, with declared bits 1 and 4, the value 6 leaves bit 2 and is refused. A fraction
  // is truncated by the cast.
  if (value < 0 || (static_cast<std::int64_t>(value) & ~known) != 0)
    return Refusal{kInvalidValue, hart::NumberText(value) + " has bits it does not declare"};
  return std::nullopt;
}

std::optional<Refusal> BelowMinimum(const DDVarType& type, double value) {
  const auto limit = hart::LowerLimit(type);
  // A missing limit refuses nothing. A value equal to the limit passes, and so does NaN, because
  // the comparison is negated.
  if (!limit || !(value < *limit)) return std::nullopt;
  return Refusal{kTooLow, hart::NumberText(value) + " is below its lower limit " + hart::NumberText(*limit)};
}

std::optional<Refusal> AboveMaximum(const DDVarType& type, double value) {
  const auto limit = hart::UpperLimit(type);
  if (!limit || !(value > *limit)) return std::nullopt;
  return Refusal{kTooHigh, hart::NumberText(value) + " is above its upper limit " + hart::NumberText(*limit)};
}

constexpr Rule kEntryRules[] = {NotAnEntry, UnknownBits};
constexpr Rule kLimitRules[] = {BelowMinimum, AboveMaximum};

template <std::size_t N>
std::optional<Refusal> FirstRefusal(const Rule (&rules)[N], const DDVarType& type, double value) {
  // The first rule that refuses decides, so entries come before bits and the minimum before the
  // maximum.
  for (auto rule : rules)
    if (auto refusal = rule(type, value)) return refusal;
  return std::nullopt;
}

// Text skips every numeric rule.
std::optional<double> NumberOf(const DDValue& value) { return value.IsText() ? std::nullopt : hart::RealOf(value); }

bool IsFloat(const DDVarType& type) { return type.Kind() == host::kFloatType; }

}  // namespace

std::optional<Refusal> CheckHeld(const host::DDVariable& variable, const DDValue& value) {
  if (auto refusal = UnfitForTheWire(variable, value)) return refusal;
  const auto number = NumberOf(value);
  if (!number) return std::nullopt;
  const auto& type = *variable.Type();
  if (auto refusal = FirstRefusal(kEntryRules, type, *number)) return refusal;
  return IsFloat(type) ? std::nullopt : FirstRefusal(kLimitRules, type, *number);
}

std::optional<Refusal> CheckValue(const host::DDVariable& variable, const DDValue& value) {
  if (auto refusal = CheckHeld(variable, value)) return refusal;
  const auto number = NumberOf(value);
  if (!number || !IsFloat(*variable.Type())) return std::nullopt;
  // Checked first, because NaN passes both limit rules.
  if (std::isnan(*number)) return Refusal{kInvalidValue, "it is no number"};
  return FirstRefusal(kLimitRules, *variable.Type(), *number);
}

std::optional<Refusal> CheckWrite(const host::DDVariable& variable, const DDValue& value, bool unlocked) {
  if (!variable.Handling(host::kHandlingWrite))
    return Refusal{{unlocked ? hart::kResponseAccessRestricted : hart::kResponseWriteProtected}, "it is read only"};
  return CheckValue(variable, value);
}

std::uint8_t ResponseFor(const Refusal& refusal, const host::DDCommand& command) {
  // Codes are tried in preference order; for example, a too-low refusal on a command declaring
  // only invalid selection answers invalid selection. A command with no declared codes, or none
  // that match, gets the first code.
  if (command.ResponseCodes())
    for (auto code : refusal.codes)
      for (const auto& declared : *command.ResponseCodes())
        if (declared->Value() == code) return code;
  return refusal.codes.front();
}

}  // namespace ddc::sim
