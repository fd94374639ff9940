#pragma once
// The host's own words (buttons, headings, status, the table editor's warnings), in the
// languages it speaks, and the languages it offers, named in their own words.

#include <string>
#include <string_view>
#include <vector>

#include "json_export.h"

namespace ddc::tool {

// The languages the host's own words are written in, English first.
inline constexpr std::string_view kPageLanguages[] = {"en", "de", "fr", "it"};

// The host's word for key in lang, English where lang has none; the key itself for an unknown key.
std::string PageText(std::string_view key, std::string_view lang);

// Every key with its word in lang: {"key": "word", ...}. A word may hold named places such as
// "{file}" that the page fills; each language's word holds the same ones.
Json PageTexts(std::string_view lang);

// The language's name in its own words ("Deutsch"); the tag itself for a language it cannot name.
std::string LanguageName(std::string_view tag);

// The languages a user picks from: English, then those the description has texts in, each once,
// without the description's own code kt, which names no language a person reads.
std::vector<std::string> OfferedLanguages(const std::vector<std::string>& description_languages);

// The language an Accept-Language header asks for ("de-CH,de;q=0.9,en;q=0.8"): the offered one
// of the highest weight; English when it names none of them.
std::string PreferredLanguage(std::string_view header, const std::vector<std::string>& offered);

}  // namespace ddc::tool
