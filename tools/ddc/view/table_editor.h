#pragma once
// The host's linearisation table editor. It finds the table's points, its two transfer methods and
// the variables it follows through the description's collections, as a host's editor does, and
// checks and enters a table before it is written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"
#include "host/device/access.h"
#include "host/reference_host.h"
#include "table_csv.h"

namespace ddc::tool {

struct TableEditor {
  std::vector<std::string> levels;  // the variable holding point n's level, point 0 first
  std::vector<std::string> volumes;
  std::string read_method;
  std::string write_method;
  std::string status;
  std::string progress;
  std::string level_unit;  // the variables whose entries name the units
  std::string volume_unit;
  std::string editable;  // writable while the table may be written to the device
};

// HostError when the description lacks a part of it.
TableEditor FindTableEditor(refhost::ReferenceHost& host);

// The points as the host holds them; a point without a value holds no number (NaN).
std::vector<TablePoint> TableOf(refhost::ReferenceHost& host, const TableEditor& editor);

// The text of a unit variable's current value; empty while it has none.
std::string UnitText(refhost::ReferenceHost& host, const std::string& unit_variable, std::string_view lang);

enum class Transfer { kRead, kWrite };

// The transfer a method makes, if it is one of the editor's.
std::optional<Transfer> TransferOf(const TableEditor& editor, const std::string& method);

// RefusedNow, before the method runs, when it would send what the host does not hold: the table
// write sends the points the host holds, so each must hold a value read or entered.
void RequireWhatItSends(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method);

// The points of which the host holds no level or no volume.
std::vector<std::size_t> MissingPoints(refhost::ReferenceHost& host, const TableEditor& editor);

// "0–9", "3, 7–31": the point numbers, ascending, with runs joined.
std::string PointRanges(const std::vector<std::size_t>& points);

// A point of the table that cannot be written: its number (point 0 first) and why. Each front end
// words it: the command line by the point's line in its CSV file.
class PointRefused : public PartRefused {
 public:
  PointRefused(std::size_t point, const std::string& reason) : PartRefused("point", point, reason) {}
  std::size_t Point() const { return Number(); }
};

// RefusedNow when the table cannot be written at the current access level, PointRefused for the
// first point outside its limits, so that nothing is sent.
void CheckTable(refhost::ReferenceHost& host, const TableEditor& editor, const std::vector<TablePoint>& table);

// Reads what writing the table needs of the device that the host does not hold current: what
// the table's access and units look up, the level unit, and the customer unit, which the write
// sends as the host holds it. Not the device's old points: the table written replaces them.
void ReadForTableWrite(Connection& connection, const TableEditor& editor);

// The points become the host's, as its user enters them.
void EnterTable(refhost::DeviceAccess& access, const TableEditor& editor, const std::vector<TablePoint>& table);

}  // namespace ddc::tool
