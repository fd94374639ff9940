#pragma once
// Values as a person reads them: an enumeration's entry text, the texts of the bits that are
// set, a number in the variable's display format.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddc/host/variable.h"

namespace ddc::tool {

// What a value that was never read shows.
inline constexpr std::string_view kNoValue = "-";

// The value of the built variable in language lang.
std::string ValueText(const host::DDVariable& built, const host::DDValue& value, std::string_view lang);

// A number by a conversion of the description's formats ("8.3f", "5.1u", "%G"), without the
// padding its width asks for; nothing when the format is no such conversion or the value no number.
std::optional<std::string> FormatNumber(std::string_view format, const host::DDValue& value);

// One entry of an enumeration, as a user picks it.
struct Choice {
  std::int64_t value = 0;
  std::string text;
};

// An enumeration's entries, in the order the description gives them; none for any other type.
std::vector<Choice> ChoicesOf(const host::DDVariable& built, std::string_view lang);

// The entry text of a value of an enumeration, if it has one.
std::optional<std::string> EntryText(const host::DDVarType& type, std::int64_t value, std::string_view lang);

}  // namespace ddc::tool
