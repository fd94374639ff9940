#pragma once
// The linearisation table drawn as an SVG picture: volume over level, the points joined in table
// order, both axes with ticks and labelled with their units.

#include <string>
#include <string_view>
#include <vector>

#include "table_csv.h"

namespace ddc::tool {

// Text within SVG or HTML markup, its markup characters replaced by their entities.
std::string Escaped(std::string_view text);

// Points that are no finite numbers are left out; an empty unit leaves its label without one.
std::string TablePlotSvg(const std::vector<TablePoint>& points, std::string_view level_unit,
                         std::string_view volume_unit);

}  // namespace ddc::tool
