#pragma once
// The linearisation table as CSV text: the header line "level (m),volume (%)", then one line per
// point, point 0 first; also as spreadsheets write it, with ';' between values and decimal commas.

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

// Exactly `points` points of finite numbers. The header names level and volume, each maybe with
// its unit in brackets ("level (m)"); ';' between them makes ';' the separator of every line and
// lets values have a decimal comma. Lines may end in CR LF; blanks and quotes around a value, a
// byte order mark before the header and empty lines after the last point are allowed.
std::vector<TablePoint> ReadTableCsv(std::string_view text, std::size_t points);

// Each value in the shortest form that reads back the same; a value that is a single float (as
// the device holds its points) in the shortest form that reads back as that float. The units,
// where given, in the header.
std::string TableCsv(const std::vector<TablePoint>& points, std::string_view level_unit = {},
                     std::string_view volume_unit = {});

// A point where the table is no curve of volume over level: its level is not above the one
// before, or its volume below the one before while the level rises. The device warns of such a
// table and linearises wrongly with it.
struct CurveFault {
  enum class Kind { kLevelNotRising, kVolumeFalling };
  std::size_t point;
  Kind kind;
};
std::vector<CurveFault> CurveFaults(const std::vector<TablePoint>& table);

// "point 5: the levels do not rise strictly; point 9: ..." in lang.
std::string CurveFaultsText(const std::vector<CurveFault>& faults, std::string_view lang);

// One value as TableCsv writes it.
std::string PointValueText(double value);

// A field of any CSV the tool writes: quoted when it holds a separator, a quote or a line end.
std::string CsvField(const std::string& text);

}  // namespace ddc::tool
