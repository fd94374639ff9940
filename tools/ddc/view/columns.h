#pragma once
// Text laid out in aligned columns: rows of cells, each row's first cell indented by its depth
// while the other columns stay aligned, and lines of their own (headings) between them.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace ddc::tool {

// One step of indentation, in spaces.
inline constexpr std::size_t kIndent = 2;

class Columns {
 public:
  void Row(std::vector<std::string> cells, std::size_t indent = 0);
  // A line that takes no part in the columns.
  void Line(std::string text, std::size_t indent = 0);
  void Print(std::ostream& out) const;

 private:
  struct Entry {
    std::vector<std::string> cells;
    std::size_t indent;
    bool is_line;
  };
  std::vector<Entry> entries_;
};

}  // namespace ddc::tool
