/*
 * Turns host values into the text a person reads. ValueText chooses by the type's kind: entry
 * texts for enumerations, Bits for bit enumerations, raw text for text and dates, and otherwise
 * FormatNumber with the type's display format, with Raw as the fallback. FormatNumber parses the
 * description's printf-like format with ParseFormat and prints as a real, unsigned or signed
 * 64-bit number. Printed measures with snprintf, then prints and strips the width padding.
 * ChoicesOf and EntryText read the enumeration entries in the description's order.
 */
#include "value_text.h"

#include <cstdio>
#include <vector>

#include "host/hart/values.h"
#include "texts.h"

namespace ddc::tool {

using host::DDValue;

namespace {

constexpr std::string_view kDefaultFormat = "G";
constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kSignedConversions = "di";
constexpr std::string_view kUnsignedConversions = "ouxX";
constexpr std::string_view kRealConversions = "eEfFgG";
constexpr std::string_view kNoBits = "none";

// A printf conversion with the length modifier its argument needs.
struct Conversion {
  std::string modifiers;  // flags, width, precision
  char conversion;
};

// Accepts an optional %, then flags, width digits, an optional dot with precision digits, and
// exactly one conversion letter ending the string. "8.3f" gives {"8.3", 'f'}. "8ld" fails because
// l is no conversion and two characters follow the width.
std::optional<Conversion> ParseFormat(std::string_view format) {
  if (format.starts_with('%')) format.remove_prefix(1);
  const auto flags_end = format.find_first_not_of(kFlags);
  const auto width_end = format.find_first_not_of("0123456789", flags_end);
  auto precision_end = width_end;
  if (width_end < format.size() && format[width_end] == '.')
    precision_end = format.find_first_not_of("0123456789", width_end + 1);
  // An empty format, or one made only of flags and digits, leaves precision_end at npos and is
  // rejected.
  if (precision_end == std::string_view::npos || precision_end + 1 != format.size()) return std::nullopt;
  const char conversion = format.back();
  const auto known =
      std::string(kSignedConversions) + std::string(kUnsignedConversions) + std::string(kRealConversions);
  if (known.find(conversion) == std::string::npos) return std::nullopt;
  // The length modifier is added later by FormatNumber, which knows the argument's type.
  return Conversion{std::string(format.substr(0, precision_end)), conversion};
}

// Modifiers for a decimal integer: the alternate form has no meaning there.
std::string Decimal(std::string modifiers) {
  // For example "#08" becomes "08".
  std::erase(modifiers, '#');
  return modifiers;
}

template <class T>
std::string Printed(const std::string& format, T value) {
  // The first call only measures. The second writes into a string of exactly that length, where
  // size + 1 leaves room for the terminator std::string keeps. Spaces on both sides are then cut,
  // removing the padding that width and the - flag add.
  const int size = std::snprintf(nullptr, 0, format.c_str(), value);
  std::string out(static_cast<std::size_t>(size), '\0');
  std::snprintf(out.data(), out.size() + 1, format.c_str(), value);
  const auto first = out.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Zero shows as "none". Each declared bit that is set is named in description order, and set bits
// not declared follow in hex. With bits 1 "A" and 4 "B", the value 7 gives "A, B, 0x2".
std::string Bits(const host::DDVarType& type, std::int64_t value, std::string_view lang) {
  if (value == 0) return std::string(kNoBits);
  std::string out;
  std::int64_t known = 0;
  for (const auto& [bit, entry] : type.BitEnumValues()) {
    known |= bit;
    if ((value & bit) != 0) out += (out.empty() ? "" : ", ") + InLanguage(entry->Description().value_or(""), lang);
  }
  if (const auto unknown = value & ~known; unknown != 0)
    out += (out.empty() ? "" : ", ") + Printed("0x%llX", static_cast<unsigned long long>(unknown));
  return out;
}

// Text is shown as stored and numbers with %G. kNoValue appears only when even that cannot format
// the value.
std::string Raw(const DDValue& value) {
  if (value.IsText()) return std::get<std::string>(value.Get());
  return FormatNumber(kDefaultFormat, value).value_or(std::string(kNoValue));
}

}  // namespace

std::optional<std::string> FormatNumber(std::string_view format, const DDValue& value) {
  const auto conversion = ParseFormat(format);
  // Text and empty values, and formats ParseFormat rejects, give nothing, so callers fall back to
  // Raw.
  if (!conversion || value.IsText() || value.IsEmpty()) return std::nullopt;
  const auto directive = "%" + conversion->modifiers;
  const char c = conversion->conversion;
  const auto whole = hart::WholeOf(value);
  // An integer held by the host reads whole: %G would round it to six digits.
  const bool real =
      kRealConversions.find(c) != std::string_view::npos && !(value.IsInteger() && (c == 'g' || c == 'G'));
  if (real) return Printed(directive + c, *hart::RealOf(value));
  // A value with no whole number under an integer conversion ignores the given modifiers and
  // prints with %G.
  if (!whole) return Printed("%G", *hart::RealOf(value));  // no whole number for an integer format
  // 'u' and negative values take the signed path, so -3 with "x" reads "-3". "5.1u" with 42 prints
  // through "%5.1lld" and reads "42" once trimmed.
  const bool as_unsigned = kUnsignedConversions.find(c) != std::string_view::npos && c != 'u' && *whole >= 0;
  if (as_unsigned) return Printed(directive + "ll" + c, static_cast<unsigned long long>(*whole));
  return Printed(Decimal(directive) + "lld", static_cast<long long>(*whole));
}

// The first entry whose key equals value gives the text.
std::optional<std::string> EntryText(const host::DDVarType& type, std::int64_t value, std::string_view lang) {
  for (const auto& [key, entry] : type.EnumValues())
    if (key == value) return InLanguage(entry->Description().value_or(""), lang);
  return std::nullopt;
}

std::vector<Choice> ChoicesOf(const host::DDVariable& built, std::string_view lang) {
  std::vector<Choice> choices;
  // A variable without a type gets an empty list, and so does any kind but a plain enumeration,
  // including bit enumerations.
  if (!built.Type() || built.Type()->Kind() != host::kEnumeratedType) return choices;
  for (const auto& [key, entry] : built.Type()->EnumValues())
    choices.push_back({key, InLanguage(entry->Description().value_or(""), lang)});
  return choices;
}

std::string ValueText(const host::DDVariable& built, const DDValue& value, std::string_view lang) {
  if (value.IsEmpty()) return std::string(kNoValue);
  // The built variable is assumed to have a type, since it is dereferenced without a check.
  const auto& type = *built.Type();
  // A type with no kind is shown as a float.
  const auto kind = type.Kind().value_or(host::kFloatType);
  if (kind == host::kEnumeratedType || kind == host::kBitEnumeratedType) {
    if (value.IsText()) return Raw(value);
    const auto whole = hart::WholeOf(value);
    if (!whole) return Raw(value);
    if (kind == host::kBitEnumeratedType) return Bits(type, *whole, lang);
    // A number with no entry shows with a note, for example "9 (no entry)".
    return EntryText(type, *whole, lang).value_or(std::to_string(*whole) + " (no entry)");
  }
  switch (kind) {
    case host::kTextType:
    case host::kDateType: return Raw(value);
    default:
      // Without a display format, "G" is used. A format FormatNumber cannot apply falls back to
      // Raw.
      return FormatNumber(type.DisplayFormat().value_or(std::string(kDefaultFormat)), value).value_or(Raw(value));
  }
}

}  // namespace ddc::tool
