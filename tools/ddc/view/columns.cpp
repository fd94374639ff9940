/*
 * Lays out text in aligned columns in two passes. Row and Line only store entries; Print first
 * takes each column's width from the rows alone, then writes every entry, padding each cell but
 * the last to its column's width plus a two-space gap. A row's indent counts toward its first
 * column's width, so the later columns stay aligned whatever the depth.
 */
#include "columns.h"

#include <algorithm>

#include "texts.h"

namespace ddc::tool {

namespace {

constexpr std::size_t kGap = 2;

}  // namespace

void Columns::Row(std::vector<std::string> cells, std::size_t indent) {
  entries_.push_back({std::move(cells), indent, false});
}

// Stored as a single cell with is_line set, so Print neither measures nor pads it.
void Columns::Line(std::string text, std::size_t indent) { entries_.push_back({{std::move(text)}, indent, true}); }

void Columns::Print(std::ostream& out) const {
  std::vector<std::size_t> widths;
  for (const auto& entry : entries_) {
    if (entry.is_line) continue;
    widths.resize(std::max(widths.size(), entry.cells.size()));
    for (std::size_t i = 0; i < entry.cells.size(); ++i)
      widths[i] = std::max(widths[i], DisplayWidth(entry.cells[i]) + (i == 0 ? entry.indent : 0));
  }
  for (const auto& entry : entries_) {
    std::string line(entry.indent, ' ');
    for (std::size_t i = 0; i < entry.cells.size(); ++i) {
      line += entry.cells[i];
      const bool last = i + 1 == entry.cells.size();
      if (!last && !entry.is_line)
        line.append(widths[i] + kGap - DisplayWidth(entry.cells[i]) - (i == 0 ? entry.indent : 0), ' ');
    }
    // Trailing spaces are cut, and a line of nothing but spaces becomes empty, because
    // find_last_not_of gives npos and npos + 1 is 0.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

}  // namespace ddc::tool
