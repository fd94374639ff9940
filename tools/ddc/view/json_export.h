#pragma once
// JSON views of host item objects in the dump format, one function per host object type. An
// attribute the component never set is null; a list keeps the host's form (no list: null,
// empty list: []). Numbers keep their form: integers stay integers, reals stay reals.

#include <string>

#include <nlohmann/json.hpp>

#include "ddc/host/host.h"

namespace ddc::tool {

// Ordered, so every object lists its fields in the documented order.
using Json = nlohmann::ordered_json;

// JSON text, indented by indent (-1: on one line); invalid UTF-8 in texts is replaced, not fatal.
std::string Serialize(const Json& json, int indent = -1);

Json ToJson(const host::DDValue& value);

Json ToJson(const host::DDVariable& variable, bool valid);
Json ToJson(const host::DDVarType& type);
Json ToJson(const host::DDEnumValue& entry);
Json ToJson(const host::DDBitEnumValue& bit);
Json ToJson(const host::DDOutputClass& output);

Json ToJson(const host::DDCommand& command);
Json ToJson(const host::DDTransaction& transaction);
Json ToJson(const host::DDDataItem& item);
Json ToJson(const host::DDResponseCode& code);

Json ToJson(const host::DDMenu& menu);
Json ToJson(const host::DDMenuItem& item);
Json ToJson(const host::DDMethod& method, bool valid);

Json ToJson(const host::DDRefreshRelation& relation);
Json ToJson(const host::DDUnitRelation& relation);
Json ToJson(const host::DDItemArray& array);
Json ToJson(const host::DDArrayElement& element);
Json ToJson(const host::DDCollection& collection);
Json ToJson(const host::DDCollectionMember& member);

}  // namespace ddc::tool
