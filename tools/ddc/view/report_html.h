#pragma once
// The configuration report a printing host makes: the print set of the description as HTML that
// prints on A4, with the identity and the device icon, every variable of the print set grouped as
// its menus group them, the linearisation table as numbers and as a plot, the device status and
// present error, the date and a line for a signature.

#include <optional>
#include <string>
#include <vector>

#include "ddc/item_names.h"
#include "host/reference_host.h"
#include "table_csv.h"
#include "table_editor.h"

namespace ddc::tool {

class Connection;

// The menu a host prints while the device is online.
inline constexpr const char* kPrintSet = names::menu_Print_Online;

// PrintActivate as a printing host sets it, while this lives: service items and the measured
// value join the menus. It is the host's own variable, never sent to the device; its value before
// comes back after.
class Printing {
 public:
  explicit Printing(refhost::ReferenceHost& host);
  ~Printing();
  Printing(const Printing&) = delete;
  Printing& operator=(const Printing&) = delete;

 private:
  refhost::ReferenceHost& host_;
  host::DDValue before_;
};

struct ReportContent {
  std::string lang;
  std::string time;                              // when it was made, as printed
  std::optional<std::vector<TablePoint>> table;  // while the table is in use
};

// The report of what the host holds, which the caller has read from the device with Printing in
// force. Labels and values in content.lang; the report's own words in English.
std::string ReportHtml(refhost::ReferenceHost& host, const TableEditor& editor, const ReportContent& content);

// The report of the device as it is now: the print set read with Printing in force, the table
// read while it is in use, the time local. The data set must be read before. DeviceRefused or
// RunAborted when the table read does not complete.
std::string ReadReport(Connection& connection, const TableEditor& editor, const std::string& lang);

}  // namespace ddc::tool
