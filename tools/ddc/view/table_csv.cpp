#include "table_csv.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace ddc::tool {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kValuesPerLine = 2;
constexpr std::ptrdiff_t kLongestPlain = 16;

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

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

double Number(std::string_view field, std::size_t line) {
  const auto text = Trimmed(field);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw CsvError(line, "\"" + std::string(text) + "\" is not a number");
  return value;
}

TablePoint Point(std::string_view text, std::size_t line) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos)
    throw CsvError(line, "expected " + std::to_string(kValuesPerLine) + " values, level,volume");
  return {Number(text.substr(0, comma), line), Number(text.substr(comma + 1), line)};
}

// How many lines there are up to the last that holds anything.
std::size_t Used(const std::vector<std::string_view>& lines) {
  auto used = lines.size();
  while (used > 0 && Trimmed(lines[used - 1]).empty()) --used;
  return used;
}

// Plain digits while they stay short ("100000", not "1e+05"), else the exponent form.
template <class Real>
std::string Shortest(Real value) {
  char text[512];  // room for the digits of the largest double
  if (const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed);
      error == std::errc() && end - text <= kLongestPlain)
    return std::string(text, end);
  const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace

std::string PointValueText(double value) {
  if (!(std::fabs(value) <= FLT_MAX)) return Shortest(value);  // no float holds it
  const auto as_float = static_cast<float>(value);
  return static_cast<double>(as_float) == value ? Shortest(as_float) : Shortest(value);
}

std::vector<TablePoint> ReadTableCsv(std::string_view text, std::size_t points) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  const auto lines = Lines(text);
  if (lines.empty() || lines.front() != kTableHeader)
    throw CsvError(1, "the header must be \"" + std::string(kTableHeader) + "\"");
  std::vector<TablePoint> table;
  const auto used = Used(lines);
  std::size_t at = 1;
  for (; at < used; ++at) {
    if (table.size() == points) throw CsvError(at + 1, "more than " + std::to_string(points) + " points");
    table.push_back(Point(lines[at], at + 1));
  }
  if (table.size() < points)
    throw CsvError(
        at + 1, "the table has only " + std::to_string(table.size()) + " of its " + std::to_string(points) + " points");
  return table;
}

std::string TableCsv(const std::vector<TablePoint>& points) {
  std::string out = std::string(kTableHeader) + "\n";
  for (const auto& point : points) out += PointValueText(point.level) + "," + PointValueText(point.volume) + "\n";
  return out;
}

}  // namespace ddc::tool
