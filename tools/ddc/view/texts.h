#pragma once
// Multi-language texts as a person reads them: one language section picked out of the whole
// string the description hands over ("|en|tank shape|de|Tankgeometrie").

#include <string>
#include <string_view>
#include <vector>

namespace ddc::tool {

inline constexpr std::string_view kEnglish = "en";

// Two lower-case letters, as the texts tag their sections.
bool IsLanguageTag(std::string_view tag);

// The section of `text` in language `lang`; text before the first tag is English. Without a
// section in that language, the English one; without English either, the first section.
// Trailing blanks are dropped.
std::string InLanguage(std::string_view text, std::string_view lang);

// Every section of text, trailing blanks dropped, in the order written.
std::vector<std::string> AllSections(std::string_view text);

// The languages text has a section in, in the order written; English for text before the first tag.
std::vector<std::string> LanguagesOf(std::string_view text);

// The characters of UTF-8 text, as columns count them.
std::size_t DisplayWidth(std::string_view text);

}  // namespace ddc::tool
