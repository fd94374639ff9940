#pragma once
// The linearisation table as CSV text: the header line "level,volume", then one line per point,
// point 0 first.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "refusal.h"

namespace ddc::tool {

inline constexpr std::string_view kTableHeader = "level,volume";

struct TablePoint {
  double level = 0;
  double volume = 0;
  friend bool operator==(const TablePoint&, const TablePoint&) = default;
};

// The line that holds a point (point 0 first): the header comes first.
constexpr std::size_t CsvLineOf(std::size_t point) { return point + 2; }

// A text that is no table of the expected size; line counts from 1.
class CsvError : public PartRefused {
 public:
  CsvError(std::size_t line, const std::string& reason) : PartRefused("line", line, reason) {}
  std::size_t Line() const { return Number(); }
};

// Exactly `points` points of finite numbers. Lines may end in CR LF; blanks around a value, a
// byte order mark before the header and empty lines after the last point are allowed.
std::vector<TablePoint> ReadTableCsv(std::string_view text, std::size_t points);

// Each value in the shortest form that reads back the same; a value that is a single float (as
// the device holds its points) in the shortest form that reads back as that float.
std::string TableCsv(const std::vector<TablePoint>& points);

// One value as TableCsv writes it.
std::string PointValueText(double value);

}  // namespace ddc::tool
