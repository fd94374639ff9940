/*
 * Splits multi-language strings into sections marked by a bar, two lower-case letters and a bar,
 * and serves them by language. Sections scans for tags with NextTag and returns views into the
 * input, so a section list lives only as long as the text passed in. InLanguage, AllSections and
 * LanguagesOf each rebuild the list on every call and copy their results out as strings.
 * DisplayWidth counts characters of UTF-8 text by skipping continuation bytes.
 */
#include "texts.h"

#include <optional>

namespace ddc::tool {

namespace {

constexpr std::size_t kTagLength = 4;  // "|xx|"

struct Section {
  std::string_view lang;
  std::string_view text;
};

// The four characters must all lie within text and the middle two must be lower-case letters, so
// "|EN|" or "|e1|" stay part of the section text.
bool IsTagAt(std::string_view text, std::size_t at) {
  return at + kTagLength <= text.size() && text[at] == '|' && text[at + kTagLength - 1] == '|' &&
         IsLanguageTag(text.substr(at + 1, 2));
}

// Bars that form no tag are skipped. For "a|b|en|x" the bar after a is no tag, so the first tag is
// found at index 3. text.size() means no further tag, which closes the last section.
std::size_t NextTag(std::string_view text, std::size_t from) {
  for (auto at = text.find('|', from); at != std::string_view::npos; at = text.find('|', at + 1))
    if (IsTagAt(text, at)) return at;
  return text.size();
}

std::vector<Section> Sections(std::string_view text) {
  std::vector<Section> sections;
  auto at = NextTag(text, 0);
  // Text before the first tag becomes an English section. Text that starts with a tag has none,
  // and empty text gives no sections at all.
  if (at > 0) sections.push_back({kEnglish, text.substr(0, at)});
  while (at < text.size()) {
    const auto start = at + kTagLength;
    const auto end = NextTag(text, start);
    // A section runs up to the next tag and can be empty: "|en||de|x" gives an empty English
    // section. Repeated tags give repeated sections, so "a|b|en|x" yields two sections both tagged
    // en.
    sections.push_back({text.substr(at + 1, 2), text.substr(start, end - start)});
    at = end;
  }
  return sections;
}

// With repeated languages the first section wins.
std::optional<std::string_view> SectionIn(const std::vector<Section>& sections, std::string_view lang) {
  for (const auto& section : sections)
    if (section.lang == lang) return section.text;
  return std::nullopt;
}

// Only trailing spaces are removed. Tabs, line ends and leading spaces stay.
std::string WithoutTrailingBlanks(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

}  // namespace

bool IsLanguageTag(std::string_view tag) {
  return tag.size() == 2 && tag[0] >= 'a' && tag[0] <= 'z' && tag[1] >= 'a' && tag[1] <= 'z';
}

std::string InLanguage(std::string_view text, std::string_view lang) {
  const auto sections = Sections(text);
  if (sections.empty()) return {};
  // The fallback runs lang, then English, then the first section. "|de|Tank|fr|Cuve" asked for
  // "it" gives "Tank".
  const auto chosen = SectionIn(sections, lang).value_or(SectionIn(sections, kEnglish).value_or(sections.front().text));
  return WithoutTrailingBlanks(chosen);
}

std::vector<std::string> AllSections(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& section : Sections(text)) out.push_back(WithoutTrailingBlanks(section.text));
  return out;
}

std::vector<std::string> LanguagesOf(std::string_view text) {
  std::vector<std::string> out;
  for (const auto& section : Sections(text)) out.emplace_back(section.lang);
  return out;
}

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;  // continuation bytes add nothing
  return width;
}

}  // namespace ddc::tool
