/*
 * Checks a user's text for a variable before anything is sent. CheckedValue confirms the variable
 * exists, is writable and is valid now, converts the text with OfType, and then passes the result
 * through CheckLimits and CheckWire. Each failure throws Refusal with the variable name and
 * reason, or RefusedNow when the cause is read-only or not-valid-now. WhyReadOnly rebuilds the
 * variable with parOperationMode at zero to decide whether the overspill lock or the access level
 * makes it read only.
 */
#include "write_check.h"

#include <algorithm>

#include "access_levels.h"
#include "ddc/device_layout.h"
#include "host/hart/data_items.h"
#include "host/hart/values.h"
#include "set_values.h"
#include "text_helpers.h"
#include "texts.h"
#include "value_text.h"

namespace ddc::tool {

using host::DDValue;
using host::DDVarType;

namespace {

// parOperationMode 1 is the overspill lock, which keeps the access code in force.
const DDValue kOverspillOff = std::int64_t{0};
// This character splits the bits part of an entered text.
constexpr char kBitSeparator = ',';

// Being noreturn lets Enumerated end in a call to Refuse without a return statement.
[[noreturn]] void Refuse(const std::string& variable, const std::string& why) { throw Refusal(variable + ": " + why); }

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Text is quoted and numbers are shown with %G.
std::string Shown(const DDValue& value) {
  if (value.IsText()) return Quoted(std::get<std::string>(value.Get()));
  return FormatNumber("G", value).value_or(std::string(kNoValue));
}

// The key of the entry whose text, in any language, is text.
template <class Entries>
std::optional<std::int64_t> EntryNamed(const Entries& entries, std::string_view text) {
  for (const auto& [key, entry] : entries) {
    const auto sections = AllSections(entry->Description().value_or(""));
    if (std::find(sections.begin(), sections.end(), text) != sections.end()) return key;
  }
  return std::nullopt;
}

template <class Entries>
std::string EntryList(const Entries& entries) {
  std::string out;
  for (const auto& [key, entry] : entries)
    out +=
        (out.empty() ? "" : ", ") + std::to_string(key) + " " + InLanguage(entry->Description().value_or(""), kEnglish);
  return out;
}

DDValue Enumerated(const std::string& variable, const DDVarType& type, std::string_view text) {
  // A number is matched against the keys before any text, so "1" picks entry 1 even when another
  // entry's text is "1".
  const auto whole = hart::WholeOf(ParseValue(text));
  for (const auto& [key, entry] : type.EnumValues())
    if (whole && *whole == key) return key;
  if (const auto key = EntryNamed(type.EnumValues(), text)) return *key;
  Refuse(variable, Quoted(text) + " is no entry; the entries are " + EntryList(type.EnumValues()));
}

DDValue Bits(const std::string& variable, const DDVarType& type, std::string_view text) {
  // Each comma-separated part, trimmed of spaces, is a number or a bit's text, and the parts are
  // ORed. With bits 1 "A" and 4 "B", "A, 4" gives 5. A number may combine several declared bits.
  std::int64_t known = 0;
  for (const auto& [bit, entry] : type.BitEnumValues()) known |= bit;
  std::int64_t value = 0;
  // Using <= makes a trailing comma yield a final empty part. The step to end + 1 past the size
  // ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    const auto end = std::min(text.find(kBitSeparator, start), text.size());
    const auto part = std::string(Trimmed(text.substr(start, end - start), " "));
    const auto whole = hart::WholeOf(ParseValue(part));
    const auto bits = whole ? whole : EntryNamed(type.BitEnumValues(), part);
    // A negative number is refused as well, since its sign bit is no declared bit.
    if (!bits || *bits < 0 || (*bits & ~known) != 0)
      Refuse(variable, Quoted(part) + " is none of its bits; the bits are " + EntryList(type.BitEnumValues()));
    value |= *bits;
    start = end + 1;
  }
  return value;
}

// A type without an index list takes any whole number.
bool IsIndexValue(const DDVarType& type, std::int64_t index) {
  const auto& values = type.IndexValues();
  return !values || std::any_of(values->begin(), values->end(), [&](std::int16_t v) { return v == index; });
}

DDValue Number(const std::string& variable, const DDVarType& type, std::string_view text) {
  const auto value = ParseValue(text);
  if (value.IsText()) Refuse(variable, Quoted(text) + " is not a number");
  // A float type accepts any number, stored as a real.
  if (type.Kind() == host::kFloatType) return *hart::RealOf(value);
  const auto whole = hart::WholeOf(value);
  if (!whole) Refuse(variable, Quoted(text) + " is not a whole number");
  if (type.Kind() == host::kIndexType && !IsIndexValue(type, *whole))
    Refuse(variable, Quoted(text) + " is no index it takes");
  return *whole;
}

DDValue OfType(const std::string& variable, const DDVarType& type, std::string_view text) {
  // A type with no kind is treated as a float and goes to Number.
  switch (type.Kind().value_or(host::kFloatType)) {
    case host::kEnumeratedType: return Enumerated(variable, type, text);
    case host::kBitEnumeratedType: return Bits(variable, type, text);
    case host::kTextType:
    case host::kDateType: return std::string(text);
    default: return Number(variable, type, text);
  }
}

void CheckLimits(const std::string& variable, const DDVarType& type, const DDValue& value) {
  // Text values have no limits to check.
  const auto number = value.IsText() ? std::nullopt : hart::RealOf(value);
  if (!number) return;
  // The refusal quotes each limit as the description gives it.
  if (const auto low = hart::LowerLimit(type); low && *number < *low)
    Refuse(variable, Shown(value) + " is below its lower limit " + Shown(*type.MinValue(device::kLimitRange)));
  if (const auto high = hart::UpperLimit(type); high && *number > *high)
    Refuse(variable, Shown(value) + " is above its upper limit " + Shown(*type.MaxValue(device::kLimitRange)));
}

// What the request would refuse to carry.
void CheckWire(const std::string& variable, const DDVarType& type, const DDValue& value) {
  // The value is encoded into a scratch buffer that is then discarded. Only whether encoding
  // throws matters, and a DataError becomes a Refusal.
  try {
    hart::Bytes bytes;
    hart::PutValue(bytes, value, hart::WireTypeOf(variable, type), variable);
  } catch (const hart::DataError& error) {
    throw Refusal(error.what());
  }
}

std::string ReadOnlyAtAccessLevel(refhost::ReferenceHost& host) {
  return "read only at the current access level (" + AccessWords(host) + "); " + HowToUnlock();
}

// What makes a variable read only: the overspill protection when it is on and the variable is
// writable without it, else the access level.
std::string WhyReadOnly(refhost::ReferenceHost& host, const std::string& variable) {
  const auto overspill = host.BuildVariable(names::parOperationMode)->Value();  // as this build sees it
  // A mode of zero, or one with no whole number, blames the access level.
  if (hart::WholeOf(overspill).value_or(0) == 0) return ReadOnlyAtAccessLevel(host);
  bool writable_without_lock = false;
  // BuildingWith rebuilds with the mode at zero only while the callback runs. If the variable is
  // writable then, the lock is what blocks it.
  host.BuildingWith({{names::parOperationMode, kOverspillOff}},
                    [&] { writable_without_lock = host.BuildVariable(variable)->Handling(host::kHandlingWrite); });
  if (writable_without_lock)
    return "read only while the overspill protection is on (" + std::string(names::parOperationMode) + " " +
           Shown(overspill) + ")";
  return ReadOnlyAtAccessLevel(host);
}

}  // namespace

DDValue CheckedValue(refhost::ReferenceHost& host, const std::string& variable, std::string_view text) {
  // The checks run in this order, so a read-only or invalid variable reports that before any
  // complaint about the text itself.
  if (!host.Find(variable, host::kVariableKind)) throw Refusal("no variable " + variable);
  const auto built = host.BuildVariable(variable);
  if (!built->Handling(host::kHandlingWrite)) throw RefusedNow(variable + ": " + WhyReadOnly(host, variable));
  if (!host.VariableValidity(variable)) throw RefusedNow(variable + ": not valid now, so it takes no value");
  // The built variable is assumed to have a type, since it is dereferenced without a check.
  const auto& type = *built->Type();
  auto value = OfType(variable, type, text);
  CheckLimits(variable, type, value);
  CheckWire(variable, type, value);
  return value;
}

}  // namespace ddc::tool
