#pragma once
// The help of one item, as a user asks for it: what it is, what it takes and who may change it.

#include <string>
#include <string_view>

#include "host/reference_host.h"
#include "json_export.h"

namespace ddc::tool {

// A variable: {"kind": "variable", "name", "label", "help", "type", "unit", "limits": {"min", "max"},
//   "entries": [{"value", "text"}], "access", "valid", "writable", "live"}, access the rule in words.
// A method: {"kind": "method", "name", "label", "help", "valid", "user_method", "needs_unlock"}.
// A menu: {"kind": "menu", "name", "label", "entries": [{"kind", "name", "label"}]}.
// Texts in lang; what the description does not give is null. Refusal for a name that is none of these.
Json HelpJson(refhost::ReferenceHost& host, const std::string& name, std::string_view lang);

}  // namespace ddc::tool
