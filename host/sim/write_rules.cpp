#include "host/sim/write_rules.h"

#include <cmath>

#include "host/hart/frame.h"
#include "host/hart/values.h"

namespace ddc::sim {

using host::DDValue;
using host::DDVarType;

namespace {

constexpr std::int32_t kLimitRange = 0;

const Refusal kInvalidValue = {hart::kResponseInvalidValue, hart::kResponseInvalidSelection};
const Refusal kTooLow = {hart::kResponseTooLow, hart::kResponseInvalidSelection};
const Refusal kTooHigh = {hart::kResponseTooHigh, hart::kResponseInvalidSelection};

using Rule = std::optional<Refusal> (*)(const DDVarType&, double value);

std::optional<Refusal> NotAnEntry(const DDVarType& type, double value) {
  if (type.Kind() != host::kEnumeratedType) return std::nullopt;
  for (const auto& [key, entry] : type.EnumValues())
    if (key == value) return std::nullopt;
  return kInvalidValue;
}

std::optional<Refusal> UnknownBits(const DDVarType& type, double value) {
  if (type.Kind() != host::kBitEnumeratedType) return std::nullopt;
  std::int64_t known = 0;
  for (const auto& [bit, entry] : type.BitEnumValues()) known |= bit;
  if (value < 0 || (static_cast<std::int64_t>(value) & ~known) != 0) return kInvalidValue;
  return std::nullopt;
}

std::optional<Refusal> NotANumber(const DDVarType&, double value) {
  return std::isnan(value) ? std::optional(kInvalidValue) : std::nullopt;
}

std::optional<Refusal> BelowMinimum(const DDVarType& type, double value) {
  const auto min = type.MinValue(kLimitRange);
  const auto limit = min ? hart::RealOf(*min) : std::nullopt;
  return limit && value < *limit ? std::optional(kTooLow) : std::nullopt;
}

std::optional<Refusal> AboveMaximum(const DDVarType& type, double value) {
  const auto max = type.MaxValue(kLimitRange);
  const auto limit = max ? hart::RealOf(*max) : std::nullopt;
  return limit && value > *limit ? std::optional(kTooHigh) : std::nullopt;
}

constexpr Rule kValueRules[] = {NotAnEntry, UnknownBits, NotANumber, BelowMinimum, AboveMaximum};

}  // namespace

std::optional<Refusal> CheckValue(const host::DDVariable& variable, const DDValue& value) {
  const auto number = value.IsText() ? std::nullopt : hart::RealOf(value);
  if (!number) return std::nullopt;
  for (auto rule : kValueRules)
    if (auto refusal = rule(*variable.Type(), *number)) return refusal;
  return std::nullopt;
}

std::optional<Refusal> CheckWrite(const host::DDVariable& variable, const DDValue& value, bool unlocked) {
  if (!variable.Handling(host::kHandlingWrite))
    return Refusal{unlocked ? hart::kResponseAccessRestricted : hart::kResponseWriteProtected};
  return CheckValue(variable, value);
}

std::uint8_t ResponseFor(const Refusal& refusal, const host::DDCommand& command) {
  if (command.ResponseCodes())
    for (auto code : refusal)
      for (const auto& declared : *command.ResponseCodes())
        if (declared->Value() == code) return code;
  return refusal.front();
}

}  // namespace ddc::sim
