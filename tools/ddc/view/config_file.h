#pragma once
// A device's configuration as a file: the variables of the description's offline set as the
// device holds them, and its linearisation table while the table is in use, under a header that
// says which device and which description it belongs to. One JSON document with a fixed key
// order, so that two saves of one device differ only in the time.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddc/item_names.h"
#include "host/device/access.h"
#include "host/reference_host.h"
#include "json_export.h"
#include "method_run.h"
#include "refusal.h"
#include "table_csv.h"
#include "table_editor.h"

namespace ddc::tool {

// The menu whose variables a configuration consists of.
inline constexpr const char* kOfflineSet = names::upload_variables;
inline constexpr std::string_view kConfigFormat = "ddc-configuration";
inline constexpr int kConfigFormatVersion = 1;
// At most this much of a file is read; a configuration takes a few kilobytes.
inline constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;

// Values that name one device rather than configure it: never loaded into another unless asked
// for, and compared apart.
bool IsIdentity(std::string_view variable);

struct ConfigHeader {
  std::int64_t manufacturer = 0;
  std::int64_t device_type = 0;
  std::int64_t device_revision = 0;
  std::string component_version;
  std::string tag;
  std::string long_address;
  std::string time;  // UTC, ISO 8601
  std::string tool;
};

struct ConfigValue {
  std::string name;
  host::DDValue value;  // empty: the file holds null (a float that is no number)
};

struct Configuration {
  ConfigHeader header;
  std::vector<ConfigValue> values;  // in the offline set's order
  std::optional<std::vector<TablePoint>> table;
  // What the device holds that a configuration leaves out, with why (no command reads it).
  std::vector<std::pair<std::string, std::string>> not_saved;

  const host::DDValue* Find(const std::string& name) const;
  // The values as builds see them over the host's.
  refhost::ValueLayer Layer() const;
};

// The long address as ten hexadecimal digits: manufacturer, device type, device id.
std::string LongAddressText(const hart::Address& address);

// A value as a person reads it: entry text or number in the display format, and unit.
struct ShownValue {
  std::string text;
  std::string unit;
};

// The variable as the description builds it at the layer's values, which must hold it.
ShownValue ShownAt(refhost::ReferenceHost& host, const std::string& variable, const refhost::ValueLayer& layer,
                   std::string_view lang);

// The linearisation table is in use while the linearisation mode is "table on".
bool TableInUse(refhost::ReferenceHost& host);

// Reads the offline set from the device, and the table through its read method while it is in
// use. The data set (access level, selectors, units) must be read before. DeviceRefused or
// RunAborted when the table read does not complete.
Configuration ReadConfiguration(refhost::ReferenceHost& host, refhost::DeviceAccess& access, const TableEditor& editor,
                                std::chrono::system_clock::time_point now);

// Runs one of the table's methods showing nobody what it shows.
RunOutcome RunUnwatched(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method);

// The table through its read method, shown to nobody; DeviceRefused or RunAborted, with what the
// device was left with, when the transfer does not complete.
std::vector<TablePoint> ReadTable(refhost::ReferenceHost& host, const TableEditor& editor);

// The document, with each value's entry text and unit beside it for a reader (English), as the
// description builds the variable at the configuration's own values.
std::string ConfigurationText(refhost::ReferenceHost& host, const Configuration& config);

// Refusal naming what is wrong: not JSON, larger than kMaxConfigBytes, another format or a newer
// version, a value of a variable outside the offline set, a table of other than the editor's
// points or with a value that is no number. Not checked here: the device it belongs to.
Configuration ParseConfiguration(refhost::ReferenceHost& host, const TableEditor& editor, std::string_view text);
// The refusal of a configuration larger than kMaxConfigBytes, for a reader that stops at the bound.
Refusal ConfigurationTooLarge();

// Refusal when the configuration is of another manufacturer or device type than the description
// describes, or of a device revision it does not describe; with a device attached, also when the
// device is another one.
void CheckDescribed(refhost::ReferenceHost& host, const Configuration& config, bool device_attached);

// A value as a user would type it for CheckedValue.
std::string InputText(const host::DDValue& value);

}  // namespace ddc::tool
