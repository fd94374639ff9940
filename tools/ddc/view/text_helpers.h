#pragma once
// Small helpers on text and on lists of item names that several views share.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ddc::tool {

// Spaces, tabs and line ends, as std::isspace knows them.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

// text without the leading and trailing characters found in blanks.
inline std::string_view Trimmed(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The words with the separator between them; when_empty when there are none.
inline std::string Joined(const std::vector<std::string>& words, std::string_view separator,
                          std::string_view when_empty = {}) {
  std::string text;
  for (const auto& word : words) {
    if (!text.empty()) text += separator;
    text += word;
  }
  return text.empty() ? std::string(when_empty) : text;
}

inline bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace ddc::tool
