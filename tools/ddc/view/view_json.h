#pragma once
// The JSON shapes the command line's --json and the configurator's API share.

#include <string>
#include <string_view>
#include <vector>

#include "device_view.h"
#include "json_export.h"
#include "navigation.h"
#include "table_editor.h"

namespace ddc::tool {

// A menu entry's kind: "menu", "variable", "method" or "other".
const char* KindWord(MenuEntry::Kind kind);

// {"kind": "variable", "name", "label", "value", "unit", "valid", "writable", "live"}, and for an
// enumeration "entries": [{"value", "text"}].
Json VariableJson(refhost::ReferenceHost& host, const std::string& variable, std::string_view lang);

// The variables whose values differ from before, each as VariableJson with "was", its value then.
Json ChangedJson(refhost::ReferenceHost& host, const Values& before, std::string_view lang);

// [{"name", "label", "help", "needs_unlock"}, ...]
Json MethodsJson(const std::vector<UserMethod>& methods);

// {"level_unit", "volume_unit", "status", "points": [{"level", "volume"}, ...]}: status the table
// editor's status as its entry text in lang, a point without a value null.
Json TableJson(refhost::ReferenceHost& host, const TableEditor& editor, std::string_view lang);
Json PointsJson(const std::vector<TablePoint>& table);

}  // namespace ddc::tool
