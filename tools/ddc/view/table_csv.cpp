/*
 * Reads and writes the linearisation table as CSV. ReadTableCsv strips a byte order mark, splits
 * the lines and takes the separator from the header. It then parses each used line into two
 * numbers and throws CsvError with the line counted from 1. TableCsv always writes ',' and the
 * shortest number text that reads back. CurveFaults and CurveFaultsText check that levels rise and
 * volumes do not fall, then word what they find.
 */
#include "table_csv.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>

#include "page_texts.h"
#include "text_helpers.h"

namespace ddc::tool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLevel = "level";
constexpr std::string_view kVolume = "volume";
constexpr char kSpreadsheetSeparator = ';';
constexpr std::size_t kValuesPerLine = 2;
// The fixed form is used only while it takes at most this many characters.
constexpr std::ptrdiff_t kLongestPlain = 16;

// A final '\n' adds no empty line, because the loop stops at the text's end: "a\r\nb\n" gives "a"
// and "b". An empty text gives no lines.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find('\n', start), text.size());
    auto line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Without the blanks and the quotes around it.
std::string_view FieldText(std::string_view text) {
  text = Trimmed(text, " \t");
  // Only the outer pair of quotes goes; doubled quotes inside stay as they are.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// A decimal comma is taken where ';' separates the values.
double Number(std::string_view field, char separator, std::size_t line) {
  std::string text(FieldText(field));
  // Every comma becomes a point, so "1,5" reads as 1.5. With ',' as separator, Fields has already
  // split at any comma.
  if (separator == kSpreadsheetSeparator) std::replace(text.begin(), text.end(), ',', '.');
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be the number, so "1.5m" fails. from_chars also parses "inf" and "nan",
  // which isfinite then rejects.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw CsvError(line, "\"" + std::string(FieldText(field)) + "\" is not a number");
  return value;
}

// The two fields of a line.
std::pair<std::string_view, std::string_view> Fields(std::string_view text, char separator, std::size_t line) {
  const auto at = text.find(separator);
  // Exactly one separator: "1;2;3" and "1" both fail.
  if (at == std::string_view::npos || text.find(separator, at + 1) != std::string_view::npos)
    throw CsvError(line, "expected " + std::to_string(kValuesPerLine) + " values, level" + separator + "volume");
  return {text.substr(0, at), text.substr(at + 1)};
}

TablePoint Point(std::string_view text, char separator, std::size_t line) {
  const auto [level, volume] = Fields(text, separator, line);
  return {Number(level, separator, line), Number(volume, separator, line)};
}

// "level", "Level (m)": the name, maybe with a unit in brackets.
bool Names(std::string_view field, std::string_view name) {
  field = FieldText(field);
  // The field's character is lowercased and compared with the name's, so "LEVEL" matches.
  const auto same = [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); };
  if (field.size() < name.size() || !std::equal(name.begin(), name.end(), field.begin(), same)) return false;
  const auto rest = FieldText(field.substr(name.size()));
  // After the name only blanks and a bracketed unit may follow: "level (m)" passes, "levels"
  // fails.
  return rest.empty() || (rest.front() == '(' && rest.back() == ')');
}

// The separator the header uses, once it names level and volume.
char HeaderSeparator(std::string_view header) {
  // Any ';' anywhere in the header chooses ';', so "level (m),volume (%)" gives ',' and
  // "level;volume" gives ';'.
  const char separator = header.find(kSpreadsheetSeparator) != std::string_view::npos ? kSpreadsheetSeparator : ',';
  const auto at = header.find(separator);
  if (at == std::string_view::npos || !Names(header.substr(0, at), kLevel) || !Names(header.substr(at + 1), kVolume))
    throw CsvError(1, "the header must be \"level,volume\" or \"level;volume\", each maybe with its unit: "
                      "\"level (m);volume (%)\"");
  return separator;
}

std::string Named(std::string_view name, std::string_view unit) {
  return unit.empty() ? std::string(name) : std::string(name) + " (" + std::string(unit) + ")";
}

// How many lines there are up to the last that holds anything.
std::size_t Used(const std::vector<std::string_view>& lines) {
  auto used = lines.size();
  while (used > 0 && FieldText(lines[used - 1]).empty()) --used;
  return used;
}

// Plain digits while they stay short ("100000", not "1e+05"), else the exponent form.
template <class Real>
std::string Shortest(Real value) {
  char text[512];  // room for the digits of the largest double
  // 100000 is 6 characters in fixed form and is kept; 1e20 takes 21 characters, so it falls back
  // to "1e+20".
  if (const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
      error == std::errc() && end - text <= kLongestPlain)
    return std::string(text, end);
  const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
  // If even the general form fails, the text is empty.
  return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace

std::string CsvField(const std::string& text) {
  // ';' is not quoted, because the tool writes ',' between fields.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + '"';
}

std::string PointValueText(double value) {
  // The negated comparison also sends NaN down the double path.
  if (!(std::fabs(value) <= FLT_MAX)) return Shortest(value);  // no float holds it
  const auto as_float = static_cast<float>(value);
  // A value a float holds exactly is written in the float's shortest form. The double nearest 0.1f
  // gives "0.1", which reads back as that float.
  return static_cast<double>(as_float) == value ? Shortest(as_float) : Shortest(value);
}

std::vector<TablePoint> ReadTableCsv(std::string_view text, std::size_t points) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const auto lines = Lines(text);
  const auto separator = HeaderSeparator(lines.empty() ? std::string_view() : lines.front());
  std::vector<TablePoint> table;
  const auto used = Used(lines);
  std::size_t at = 1;
  for (; at < used; ++at) {
    // Checked before adding, so the error names the first line beyond the expected points.
    if (table.size() == points) throw CsvError(at + 1, "more than " + std::to_string(points) + " points");
    table.push_back(Point(lines[at], separator, at + 1));
  }
  // The line after the last used one is where the next point was expected.
  if (table.size() < points)
    throw CsvError(
        at + 1, "the table has only " + std::to_string(table.size()) + " of its " + std::to_string(points) + " points");
  return table;
}

std::string TableCsv(const std::vector<TablePoint>& points, std::string_view level_unit,
                     std::string_view volume_unit) {
  // The header is always comma-separated, whatever separator the table was read with.
  std::string out = Named(kLevel, level_unit) + "," + Named(kVolume, volume_unit) + "\n";
  for (const auto& point : points) out += PointValueText(point.level) + "," + PointValueText(point.volume) + "\n";
  return out;
}

std::vector<CurveFault> CurveFaults(const std::vector<TablePoint>& table) {
  std::vector<CurveFault> faults;
  for (std::size_t n = 1; n < table.size(); ++n) {
    // A level equal to the one before, or NaN, counts as not rising. Each point gets at most one
    // fault, and the level fault comes first.
    if (!(table[n].level > table[n - 1].level)) faults.push_back({n, CurveFault::Kind::kLevelNotRising});
    else if (table[n].volume < table[n - 1].volume) faults.push_back({n, CurveFault::Kind::kVolumeFalling});
  }
  return faults;
}

std::string CurveFaultsText(const std::vector<CurveFault>& faults, std::string_view lang) {
  std::string text;
  for (const auto& fault : faults)
    text += (text.empty() ? "" : "; ") + PageText("point", lang) + " " + std::to_string(fault.point) + ": " +
            PageText(fault.kind == CurveFault::Kind::kLevelNotRising ? "levels_not_rising" : "volumes_falling", lang);
  return text;
}

}  // namespace ddc::tool
