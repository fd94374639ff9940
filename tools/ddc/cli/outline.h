#pragma once
// A readable text form of a JSON object: "key: value" lines, nested objects and lists of
// objects indented below their key.

#include <cstddef>
#include <ostream>

#include "tools/ddc/view/json_export.h"

namespace ddc::tool {

void PrintOutline(const Json& object, std::ostream& out, std::size_t indent);

}  // namespace ddc::tool
