/*
 * Draws level/volume points as a standalone SVG document of fixed size 640 by 400. TablePlotSvg
 * first drops every point with a non-finite coordinate. It then derives one rounded axis per
 * coordinate through AxisOf and NiceAxis and hands both axes to a Plot, which maps values to pixel
 * positions inside the margins. Plot::Axes writes the grid, tick labels, frame and axis titles,
 * and Plot::Curve then draws the line and dots over them. Unit texts reach the markup only through
 * AxisLabel, which escapes them.
 */
#include "table_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace ddc::tool {

namespace {

constexpr double kWidth = 640;
constexpr double kHeight = 400;
constexpr double kLeft = 80;  // room for the volume ticks and label
constexpr double kRight = 24;
constexpr double kTop = 24;
constexpr double kBottom = 56;  // room for the level ticks and label
constexpr double kTickLength = 5;
constexpr int kTicks = 5;
constexpr const char* kLineColour = "#1f5fa8";
constexpr const char* kGridColour = "#d8d8d8";

// An axis from low to high in steps of 1, 2 or 5 times a power of ten.
struct Axis {
  double low;
  double high;
  double step;
  // The number of tick intervals. lround absorbs rounding error in the division, so 0 to 50 in
  // steps of 10 gives 5.
  int Steps() const { return static_cast<int>(std::lround((high - low) / step)); }
};

// Worked example for 3 to 47: rough is 44/5 = 8.8 and magnitude is 10^floor(0.94) = 1. None of 1,
// 2 or 5 reaches 8.8, so step stays 10 and the axis runs 0 to 50.
Axis NiceAxis(double low, double high) {
  // A span that overflows to infinity or is NaN would make log10 and the rounding below
  // meaningless, so a fixed axis is used instead.
  if (!std::isfinite(high - low)) return {-1, 1, 1};  // beyond what a float table holds
  // Equal ends, from a single point or all points at one value, would make rough zero and log10
  // minus infinity. Widening by one on each side avoids that: 7..7 becomes 6..8 with rough 0.4,
  // magnitude 0.1 and step 0.5.
  if (!(high > low)) {
    low -= 1;
    high += 1;
  }
  const double rough = (high - low) / kTicks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
  // Used when no multiplier reaches rough, as with 8.8, which gives 10.
  double step = 10 * magnitude;
  for (double m : {1.0, 2.0, 5.0})
    if (m * magnitude >= rough) {
      step = m * magnitude;
      break;
    }
  // The ends are rounded outward to multiples of step, so every point lies inside the axis and the
  // ticks fall on round values.
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// Takes the lowest and highest value the accessor returns. An empty list gets the axis for 0..1,
// which is 0 to 1 in steps of 0.2, so the plot never divides by a zero span.
template <class Get>
Axis AxisOf(const std::vector<TablePoint>& points, Get get) {
  double low = INFINITY, high = -INFINITY;
  for (const auto& point : points) {
    low = std::min(low, get(point));
    high = std::max(high, get(point));
  }
  return points.empty() ? NiceAxis(0, 1) : NiceAxis(low, high);
}

std::string TickLabel(double value) {
  char text[32];
  // A tick computed as low + i*step that should be zero can carry rounding error, so it is printed
  // as 0 instead of a tiny exponent. %g keeps at most six significant digits.
  std::snprintf(text, sizeof text, "%g", std::fabs(value) < 1e-12 ? 0.0 : value);
  return text;
}

// Produces "volume (l)" for unit "l" and just "volume" for an empty unit. The whole label is
// escaped because it goes straight into SVG text.
std::string AxisLabel(std::string_view quantity, std::string_view unit) {
  return Escaped(unit.empty() ? std::string(quantity) : std::string(quantity) + " (" + std::string(unit) + ")");
}

class Plot {
 public:
  Plot(Axis x, Axis y) : x_(x), y_(y) {}
  // A linear mapping onto the plot width: x_.low lands at 80 and x_.high at 640 - 24 = 616.
  double X(double level) const { return kLeft + (level - x_.low) / (x_.high - x_.low) * (kWidth - kLeft - kRight); }
  // SVG y grows downward, so the value is subtracted from the bottom edge: y_.low lands at 400 -
  // 56 = 344 and y_.high at 24.
  double Y(double volume) const {
    return kHeight - kBottom - (volume - y_.low) / (y_.high - y_.low) * (kHeight - kTop - kBottom);
  }

  void Axes(std::ostream& out, std::string_view level_unit, std::string_view volume_unit) const {
    for (int i = 0; i <= x_.Steps(); ++i) {
      const double v = x_.low + i * x_.step;
      // Each vertical grid line runs from the top margin to kTickLength below the plot's bottom
      // edge, and that overhang forms the tick. Its label sits 20 below the edge.
      out << "<line x1=\"" << X(v) << "\" y1=\"" << kTop << "\" x2=\"" << X(v) << "\" y2=\"" << Y(y_.low) + kTickLength
          << "\" stroke=\"" << kGridColour << "\"/>\n"
          << "<text x=\"" << X(v) << "\" y=\"" << Y(y_.low) + 20 << "\" text-anchor=\"middle\">" << TickLabel(v)
          << "</text>\n";
    }
    for (int i = 0; i <= y_.Steps(); ++i) {
      const double v = y_.low + i * y_.step;
      // Each horizontal line starts kTickLength left of the frame to form the tick. The label is
      // right-aligned 8 to the left, and the +4 lowers it toward the line's middle for the
      // 12-point font.
      out << "<line x1=\"" << kLeft - kTickLength << "\" y1=\"" << Y(v) << "\" x2=\"" << kWidth - kRight << "\" y2=\""
          << Y(v) << "\" stroke=\"" << kGridColour << "\"/>\n"
          << "<text x=\"" << kLeft - 8 << "\" y=\"" << Y(v) + 4 << "\" text-anchor=\"end\">" << TickLabel(v)
          << "</text>\n";
    }
    // The frame is drawn after the grid so its border lies over the grid lines. The volume title
    // is rotated by -90 about the point 18 from the left, halfway down the plot.
    out << "<rect x=\"" << kLeft << "\" y=\"" << kTop << "\" width=\"" << kWidth - kLeft - kRight << "\" height=\""
        << kHeight - kTop - kBottom << "\" fill=\"none\" stroke=\"black\"/>\n"
        << "<text x=\"" << (kLeft + kWidth - kRight) / 2 << "\" y=\"" << kHeight - 12 << "\" text-anchor=\"middle\">"
        << AxisLabel("level", level_unit) << "</text>\n"
        << "<text transform=\"translate(18," << (kTop + kHeight - kBottom) / 2
        << ") rotate(-90)\" text-anchor=\"middle\">" << AxisLabel("volume", volume_unit) << "</text>\n";
  }

  void Curve(std::ostream& out, const std::vector<TablePoint>& points) const {
    // Points are joined in the order given, with no sorting, so a table out of order draws a line
    // that doubles back.
    out << "<polyline fill=\"none\" stroke=\"" << kLineColour << "\" stroke-width=\"2\" points=\"";
    for (const auto& p : points) out << X(p.level) << "," << Y(p.volume) << " ";
    out << "\"/>\n";
    // The dots come after the polyline so they sit on top of it.
    for (const auto& p : points)
      out << "<circle cx=\"" << X(p.level) << "\" cy=\"" << Y(p.volume) << "\" r=\"3\" fill=\"" << kLineColour
          << "\"/>\n";
  }

 private:
  Axis x_;
  Axis y_;
};

}  // namespace

// Each of &, <, > and " becomes its entity. Every other byte, including the bytes of multi-byte
// UTF-8 characters, is copied unchanged.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string TablePlotSvg(const std::vector<TablePoint>& points, std::string_view level_unit,
                         std::string_view volume_unit) {
  // Filtering happens before the axes are derived, so NaN or infinity cannot reach the min/max. A
  // list with no finite point still gets 0..1 axes and an empty polyline.
  std::vector<TablePoint> finite;
  std::copy_if(points.begin(), points.end(), std::back_inserter(finite),
               [](const TablePoint& p) { return std::isfinite(p.level) && std::isfinite(p.volume); });
  const Plot plot(AxisOf(finite, [](const TablePoint& p) { return p.level; }),
                  AxisOf(finite, [](const TablePoint& p) { return p.volume; }));
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight
      << "\" viewBox=\"0 0 " << kWidth << " " << kHeight << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
      << "<title>linearisation table: " << AxisLabel("volume", volume_unit) << " over "
      << AxisLabel("level", level_unit) << "</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  // Axes must come before Curve, because later SVG elements paint over earlier ones.
  plot.Axes(out, level_unit, volume_unit);
  plot.Curve(out, finite);
  out << "</svg>\n";
  return out.str();
}

}  // namespace ddc::tool
