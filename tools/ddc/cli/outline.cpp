#include "outline.h"

#include <algorithm>
#include <sstream>
#include <string>

namespace ddc::tool {

namespace {

// Scalars, empty containers and lists of scalars fit on their key's line.
bool FitsOnOneLine(const Json& value) {
  if (value.is_object()) return value.empty();
  if (value.is_array())
    return std::none_of(value.begin(), value.end(), [](const Json& e) { return e.is_structured(); });
  return true;
}

void PrintEntry(const std::string& head, const Json& value, std::ostream& out, std::size_t indent);

// An object in a list: its fields, the first behind the "- " that marks the entry.
void PrintListEntry(const Json& element, std::ostream& out, std::size_t indent) {
  if (!element.is_object() || element.empty()) {
    PrintEntry("-", element, out, indent);
    return;
  }
  std::ostringstream fields;
  PrintOutline(element, fields, indent + 2);
  out << fields.str().replace(indent, 2, "- ");
}

void PrintEntry(const std::string& head, const Json& value, std::ostream& out, std::size_t indent) {
  out << std::string(indent, ' ') << head;
  if (FitsOnOneLine(value)) {
    out << ' ' << Serialize(value) << '\n';
    return;
  }
  out << '\n';
  if (value.is_object()) {
    PrintOutline(value, out, indent + 2);
    return;
  }
  for (const auto& element : value) PrintListEntry(element, out, indent + 2);
}

}  // namespace

void PrintOutline(const Json& object, std::ostream& out, std::size_t indent) {
  for (const auto& [key, value] : object.items()) PrintEntry(key + ":", value, out, indent);
}

}  // namespace ddc::tool
