#pragma once
// What the device commands share: variables as rows of aligned columns, the values a command
// changed.

#include <ostream>
#include <string>
#include <vector>

#include "tools/ddc/view/columns.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/json_export.h"

namespace ddc::tool {

// Label, value with its unit, "writable", "read only" or "not valid" (with ", live" for a value
// the device keeps changing), name.
std::vector<std::string> Cells(const VariableView& view, bool live = false);

// One JSON document, indented, as --json prints it.
void PrintJson(const Json& document, std::ostream& out);

// The variables whose values differ from before: label, value, what it was, name.
void PrintChanges(refhost::ReferenceHost& host, const Values& before, const std::string& lang, std::ostream& out);

}  // namespace ddc::tool
