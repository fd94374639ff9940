/*
 * Builds the configuration report as one self-contained HTML page and reads the device for it.
 * ReadReport keeps a Printing guard alive while the print set is read and, when it is in use, the
 * linearisation table, then passes a ReportContent to ReportHtml. ReportHtml writes the head with
 * the A4 style and then, in order, the identity header, the status, the print set's menus and the
 * table. Each section writes its rows through Row, and the page ends with the signature line. The
 * device icon is inlined as a Base64 PNG, so the page needs no files beside it.
 */
#include "report_html.h"

#include <chrono>
#include <ctime>
#include <sstream>

#include "access_levels.h"
#include "bmp.h"
#include "config_file.h"
#include "connection.h"
#include "ddc/component.h"
#include "device_view.h"
#include "host/device/identity.h"
#include "table_plot.h"
#include "write_check.h"

namespace ddc::tool {

namespace {

// The host variable that Printing sets to kPrinting for the length of a report and restores
// afterwards.
constexpr const char* kPrintMarker = names::PrintActivate;
const host::DDValue kPrinting = std::int64_t{1};

// A4 with room for a binding; groups and table rows are not split across pages where avoidable.
constexpr const char* kStyle = R"(
@page { size: A4; margin: 15mm 15mm 18mm 20mm; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; font-size: 9.5pt; color: #000; }
@media screen { body { max-width: 180mm; margin: 1em auto; } }
header { display: flex; align-items: center; gap: 6mm; border-bottom: 2px solid #000; padding-bottom: 3mm; }
header img { width: 20mm; height: auto; image-rendering: pixelated; }
h1 { font-size: 15pt; margin: 0; }
h2 { font-size: 11.5pt; margin: 5mm 0 1mm; border-bottom: 1px solid #555; break-after: avoid; }
h3 { font-size: 10pt; margin: 3mm 0 1mm; break-after: avoid; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 0.6mm 2mm; border-bottom: 0.5px solid #ccc; vertical-align: top; }
th { font-weight: normal; color: #333; width: 45%; }
tr, section.group, figure { break-inside: avoid; }
td.name { color: #777; font-size: 7.5pt; width: 25%; }
tr.invalid td, tr.invalid th { color: #888; }
table.points td, table.points th { width: auto; text-align: right; }
figure { margin: 3mm 0; } figure svg { width: 150mm; height: auto; }
.signature { margin-top: 14mm; display: flex; gap: 12mm; break-inside: avoid; }
.signature div { flex: 1; border-top: 1px solid #000; padding-top: 1mm; }
)";

// Encodes each group of three bytes as four digits, each digit taking six bits from the top of the
// 24-bit group; a short last group is padded with '='. An empty string gives an empty result.
std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    // i + k <= size counts the digits the remaining bytes fill. With one trailing byte this holds
    // only for k = 0 and 1, so it gives two digits and "=="; two trailing bytes give three digits
    // and one '='.
    for (std::size_t k = 0; k < 4; ++k) out += i + k <= bytes.size() ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

// Writes one table row with the label, the value and, in a small grey cell, the variable's name,
// which may be empty. An invalid value is greyed by the invalid class and followed by "(not
// valid)", but it is still printed.
void Row(std::ostream& out, const std::string& label, const std::string& value, const std::string& name = "",
         bool valid = true) {
  out << "<tr" << (valid ? "" : " class=\"invalid\"") << "><th>" << Escaped(label) << "</th><td>" << Escaped(value)
      << (valid ? "" : " (not valid)") << "</td><td class=\"name\">" << Escaped(name) << "</td></tr>\n";
}

// Joins value and unit with one space; the bare value when the unit is empty.
std::string WithUnit(const VariableView& view) { return view.unit.empty() ? view.value : view.value + " " + view.unit; }

// Writes the header with the icon, device name, description and manufacturer, then the Device
// table; the long address, access and report-time rows carry no variable name.
void Identity(std::ostream& out, refhost::ReferenceHost& host, const ReportContent& content) {
  const auto info = CreateKernelInformation();
  out << "<header>";
  // The icon is optional; without one the header holds only text.
  if (const auto icon = info->DeviceIcon())
    out << "<img alt=\"device icon\" src=\"data:image/png;base64," << Base64(PngOf(*icon)) << "\">";
  out << "<div><h1>Configuration report</h1><div>" << Escaped(info->DeviceName()) << " — "
      << Escaped(info->DeviceDescription()) << ", " << Escaped(info->ManufacturerName()) << "</div></div></header>\n"
      << "<section class=\"group\"><h2>Device</h2><table>\n";
  Row(out, "tag", TagText(host), names::tag);
  Row(out, "device id", DeviceIdText(host), refhost::kDeviceId);
  Row(out, "long address", LongAddressText(refhost::LongAddressOf(host)));
  Row(out, "access", AccessWords(host));
  Row(out, "report made", content.time);
  out << "</table></section>\n";
}

// Every menu of the print set as a heading by its depth, its variables as rows below it.
void PrintSet(std::ostream& out, refhost::ReferenceHost& host, const std::string& lang) {
  // open records whether a section and its table are started, so close writes their end tags only
  // once. Every section is closed before the next heading and at the end.
  bool open = false;
  const auto close = [&] {
    if (open) out << "</table></section>\n";
    open = false;
  };
  for (const auto& entry : MenuTree(host, kPrintSet, lang)) {
    // Depth 0 is the print set's own menu and gets no heading; depth 1 becomes h2 and any deeper
    // menu h3.
    if (entry.kind == MenuEntry::Kind::kMenu && entry.depth > 0) {
      close();
      const auto* heading = entry.depth == 1 ? "h2" : "h3";
      out << "<section class=\"group\"><" << heading << ">" << Escaped(entry.label) << "</" << heading << "><table>\n";
      open = true;
    } else if (entry.kind == MenuEntry::Kind::kVariable) {
      // Variables that come before any submenu heading get a section without a heading.
      if (!open) out << "<section class=\"group\"><table>\n";
      open = true;
      Row(out, entry.label, WithUnit(*entry.variable), entry.name, entry.variable->valid);
    }
  }
  close();
}

void Table(std::ostream& out, refhost::ReferenceHost& host, const TableEditor& editor, const ReportContent& content) {
  // No table section when the table was not read, that is, while it is not in use.
  if (!content.table) return;
  const auto level_unit = UnitText(host, editor.level_unit, content.lang);
  const auto volume_unit = UnitText(host, editor.volume_unit, content.lang);
  auto svg = TablePlotSvg(*content.table, level_unit, volume_unit);
  // The plot may start with an XML declaration; everything up to and including its first newline
  // is dropped so the SVG can sit inline in the figure.
  if (svg.starts_with("<?xml")) svg.erase(0, svg.find('\n') + 1);  // a declaration has no place in HTML
  out << "<section><h2>Linearisation table</h2><figure>" << svg
      << "</figure>\n<table class=\"points\"><tr><th>point</th><th>level (" << Escaped(level_unit)
      << ")</th><th>volume (" << Escaped(volume_unit) << ")</th></tr>\n";
  // Points are numbered from 0, in the order the table holds them.
  for (std::size_t n = 0; n < content.table->size(); ++n)
    out << "<tr><td>" << n << "</td><td>" << PointValueText((*content.table)[n].level) << "</td><td>"
        << PointValueText((*content.table)[n].volume) << "</td></tr>\n";
  out << "</table></section>\n";
}

void Status(std::ostream& out, refhost::ReferenceHost& host, const std::string& lang) {
  out << "<section class=\"group\"><h2>Status</h2><table>\n";
  // Only the device status and the present error are shown, labelled and valued in lang, each row
  // with the variable's name.
  for (const auto* variable : {names::device_status, names::parActualError}) {
    const auto view = ViewOf(host, variable, lang);
    Row(out, view.label, WithUnit(view), variable);
  }
  out << "</table></section>\n";
}

// The current wall time in the local zone, as year-month-day hours:minutes and the zone's
// abbreviation; localtime_r fills the caller's struct instead of localtime's shared static one.
std::string LocalTime() {
  const auto seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %Z", &local);
  return text;
}

}  // namespace

// Reads the marker's value before setting it, so the destructor puts back whatever was there.
Printing::Printing(refhost::ReferenceHost& host) : host_(host), before_(host.Value(kPrintMarker)) {
  host_.SetValue(kPrintMarker, kPrinting);
}

// Restores on every exit from the guard's scope, also when a read throws.
Printing::~Printing() { host_.SetValue(kPrintMarker, before_); }

std::string ReportHtml(refhost::ReferenceHost& host, const TableEditor& editor, const ReportContent& content) {
  std::ostringstream out;
  // The page language is content.lang and the title carries the device tag; the order of the calls
  // below is the order on paper.
  out << "<!DOCTYPE html>\n<html lang=\"" << Escaped(content.lang) << "\"><head><meta charset=\"utf-8\">"
      << "<title>Configuration report " << Escaped(TagText(host)) << "</title><style>" << kStyle
      << "</style></head><body>\n";
  Identity(out, host, content);
  Status(out, host, content.lang);
  PrintSet(out, host, content.lang);
  Table(out, host, editor, content);
  out << "<div class=\"signature\"><div>Date</div><div>Name</div><div>Signature</div></div>\n</body></html>\n";
  return out.str();
}

std::string ReadReport(Connection& connection, const TableEditor& editor, const std::string& lang) {
  auto& host = connection.Host();
  // The guard must exist before ReadDataSet so the print set is read with the marker set. It lives
  // to the end of the function, so ReportHtml also builds the menus with it in force.
  const Printing printing(host);
  connection.ReadDataSet(kPrintSet);
  // The time is taken after the read. The table is read only while TableInUse holds; otherwise
  // content.table stays empty and Table writes nothing.
  const ReportContent content{lang, LocalTime(), TableInUse(host) ? std::optional(ReadTable(host, editor)) : std::nullopt};
  return ReportHtml(host, editor, content);
}

}  // namespace ddc::tool
