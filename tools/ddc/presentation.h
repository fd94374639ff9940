#pragma once
// What the device commands share: the description with its device opened, variables as rows of
// aligned columns, the values a command changed.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "columns.h"
#include "connection.h"
#include "ddc/IDDDataModel.h"
#include "device_view.h"

namespace ddc::tool {

// The description and its device, opened but told nothing yet.
struct Opened {
  explicit Opened(const DeviceOptions& options);
  refhost::ReferenceHost& Host() { return connection.Host(); }

  std::unique_ptr<IDDDataModel> description;
  Connection connection;
};

// Label, value with its unit, "writable", "read only" or "not valid", name.
std::vector<std::string> Cells(const VariableView& view);

// The variables whose values differ from before: label, value, what it was, name.
void PrintChanges(refhost::ReferenceHost& host, const Values& before, const std::string& lang, std::ostream& out);

}  // namespace ddc::tool
