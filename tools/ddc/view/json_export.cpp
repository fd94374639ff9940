/*
 * Builds the JSON dump of host item objects, one ToJson overload per host type, each giving an
 * ordered object. Nested host objects pass through Deref and Each back into the matching overload,
 * so a variable's type, its enumeration entries and a command's transactions and data items unfold
 * inside their parent. Referenced items such as menu entries, relation members and actions appear
 * only by name, not expanded. Unset optionals and null host pointers or lists become null, while a
 * present but empty list becomes []. No state is kept between calls, so the functions can be
 * called in any order.
 */
#include "json_export.h"

#include <type_traits>
#include <variant>

#include "ddc/device_layout.h"

namespace ddc::tool {

using namespace ddc::host;

namespace {

// An unset optional becomes null; a set one goes through Json's own constructor, so a string stays
// a string and an integer stays an integer.
template <class T>
Json Optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json();
}

// This plain function beats the template for an optional DDValue in overload resolution. It routes
// the value through ToJson(DDValue), which unpacks the variant, since Json has no conversion of
// its own for DDValue.
Json Optional(const std::optional<DDValue>& v) { return v ? ToJson(*v) : Json(); }

// The object a host pointer refers to, or null.
struct Deref {
  // A single functor serves every list of shared pointers: ToJson is picked by the pointee type T.
  // A null entry becomes null in the output rather than ending the dump.
  template <class T>
  Json operator()(const std::shared_ptr<T>& p) const {
    return p ? ToJson(*p) : Json();
  }
};

// A null id gives null both here and in IdKind, so a missing reference shows as null and is never
// dereferenced.
Json IdName(const DDItemIdPtr& id) { return id ? Json(id->Name()) : Json(); }
Json IdKind(const DDItemIdPtr& id) { return id ? Json(id->Kind()) : Json(); }

// A host list, each entry through to_json; null when the host holds no list.
template <class List, class ToJsonFn>
Json Each(const std::shared_ptr<List>& list, ToJsonFn to_json) {
  // Keeps the host's two empty forms apart: no list gives null, while an empty list falls through
  // to Json::array() and gives [].
  if (!list) return Json();
  Json out = Json::array();
  for (const auto& entry : *list) out.push_back(to_json(entry));
  return out;
}

// The indices of the flags set; null when the host holds no flag set.
template <class Flags>
Json Indices(const std::shared_ptr<Flags>& flags) {
  // Only a missing flag set gives null; a present set is written as whatever SetIndices returns,
  // converted as is.
  return flags ? Json(flags->SetIndices()) : Json();
}

// Enumeration or bit entries, in the order the type keeps them.
template <class Entries>
Json KeyedEntries(const Entries& entries) {
  Json out = Json::array();
  // The keys are dropped and only the entries are written, in the container's iteration order. An
  // absent enum or bit map is not possible here, so this always yields an array, [] when the type
  // has none.
  for (const auto& [key, entry] : entries) out.push_back(Deref()(entry));
  return out;
}

// What array elements and collection members share, behind the field that keys them.
Json WithMemberFields(Json head, const DDMemberBase& member) {
  // The head is taken by value and filled after its own key, so in the ordered object the caller's
  // key ("index" or "name") comes first, then ref, kind, description and help.
  head["ref"] = IdName(member.Item());
  head["kind"] = IdKind(member.Item());
  head["description"] = Optional(member.Description());
  head["help"] = Optional(member.Help());
  return head;
}

Json Actions(const DDVariable& variable) {
  Json out = Json::object();
  // Each pair holds a pointer to one of the variable's action lists and its key. A null list skips
  // the key entirely, so absent action kinds are left out rather than written as null. For
  // example, a variable with only post-read actions gives {"post_read": [names]}.
  for (const auto& [list, key] : {std::pair{&variable.PostEditActions(), "post_edit"},
                                  std::pair{&variable.PostReadActions(), "post_read"},
                                  std::pair{&variable.PostWriteActions(), "post_write"}})
    if (*list) out[key] = Each(*list, IdName);
  return out;
}

}  // namespace

// Indent -1 keeps the text on one line, and ' ' is the fill character. ensure_ascii false leaves
// non-ASCII as UTF-8 bytes. The replace handler turns invalid UTF-8 into U+FFFD instead of
// throwing.
std::string Serialize(const Json& json, int indent) {
  return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json ToJson(const DDValue& value) {
  return std::visit(
      [](const auto& v) -> Json {
        // The monostate alternative, a value never set, becomes null. Every other alternative goes
        // through Json's constructor, which is how integers stay integers and reals stay reals.
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          return nullptr;
        else
          return v;
      },
      value.Get());
}

Json ToJson(const DDVariable& variable, bool valid) {
  // The caller supplies valid; it is not read from the variable. read and write are the variable's
  // handling flags as they stand in this build.
  return {{"name", IdName(variable.Id())},
          {"valid", valid},
          {"label", Optional(variable.Label())},
          {"help", Optional(variable.Help())},
          {"unit", Optional(variable.ConstantUnit())},
          {"class", Indices(variable.ClassSet())},
          {"read", variable.Handling(kHandlingRead)},
          {"write", variable.Handling(kHandlingWrite)},
          {"actions", Actions(variable)},
          {"type", Deref()(variable.Type())}};
}

Json ToJson(const DDVarType& type) {
  // The indexed-array pointer is taken once, so the null test and the Id call below use the same
  // pointer.
  const auto& array = type.IndexedArray();
  // Limits are read only at device::kLimitRange. The indexed array is named, not expanded, and
  // index_values become plain numbers. enums and bits are always arrays, empty when the type has
  // none.
  return {{"kind", Optional(type.Kind())},
          {"size", Optional(type.Size())},
          {"scaling_factor", Optional(type.ScalingFactor())},
          {"scaling_mode", Optional(type.ScalingMode())},
          {"display_format", Optional(type.DisplayFormat())},
          {"edit_format", Optional(type.EditFormat())},
          {"min", Optional(type.MinValue(device::kLimitRange))},
          {"max", Optional(type.MaxValue(device::kLimitRange))},
          {"max_enum", Optional(type.MaxEnumValue())},
          {"enums", KeyedEntries(type.EnumValues())},
          {"max_bit", Optional(type.MaxBitValue())},
          {"bits", KeyedEntries(type.BitEnumValues())},
          {"indexed_array", array ? IdName(array->Id()) : Json()},
          {"index_values", Each(type.IndexValues(), [](std::int16_t v) { return Json(v); })}};
}

Json ToJson(const DDEnumValue& entry) {
  return {{"value", Optional(entry.Value())},
          {"description", Optional(entry.Description())},
          {"help", Optional(entry.Help())}};
}

Json ToJson(const DDBitEnumValue& bit) {
  // The status classes feed two fields, the set indices and the output classes. Without status
  // classes, both are null.
  const auto& status = bit.StatusClasses();
  return {{"value", Optional(bit.Value())},
          {"description", Optional(bit.Description())},
          {"help", Optional(bit.Help())},
          {"status_classes", Indices(status)},
          {"output_classes", status ? Each(status->OutputClasses(), Deref()) : Json()}};
}

Json ToJson(const DDOutputClass& output) {
  // flags always holds exactly two entries, Flag(0) and Flag(1), in that order.
  return {{"kind", Optional(output.Kind())}, {"flags", {output.Flag(0), output.Flag(1)}}};
}

Json ToJson(const DDCommand& command) {
  return {{"name", IdName(command.Id())},
          {"number", Optional(command.Number())},
          {"operation", Optional(command.Operation())},
          {"transactions", Each(command.Transactions(), Deref())},
          {"response_codes", Each(command.ResponseCodes(), Deref())}};
}

Json ToJson(const DDTransaction& transaction) {
  return {{"number", Optional(transaction.Number())},
          {"request", Each(transaction.Request(), Deref())},
          {"reply", Each(transaction.Reply(), Deref())}};
}

Json ToJson(const DDDataItem& item) {
  // A constant data item gives only its type and constant. Every other type gives ref, kind, mask,
  // info and index, and no constant field.
  if (item.Type() == kDataItemConstant) return {{"type", kDataItemConstant}, {"constant", Optional(item.Constant())}};
  return {{"type", Optional(item.Type())},
          {"ref", IdName(item.Reference())},
          {"kind", IdKind(item.Reference())},
          {"mask", Optional(item.Mask())},
          {"info", Optional(item.InfoFlag())},
          {"index", Optional(item.IndexFlag())}};
}

Json ToJson(const DDResponseCode& code) {
  return {{"value", Optional(code.Value())},
          {"class", Optional(code.Type())},
          {"description", Optional(code.Description())},
          {"help", Optional(code.Help())}};
}

Json ToJson(const DDMenu& menu) {
  // Each menu item is unfolded through ToJson(DDMenuItem), which names the referenced item and its
  // kind but does not expand it.
  return {{"name", IdName(menu.Id())}, {"label", Optional(menu.Label())}, {"items", Each(menu.Items(), Deref())}};
}

Json ToJson(const DDMenuItem& item) {
  return {{"ref", IdName(item.Item())}, {"kind", IdKind(item.Item())}, {"options", item.Options()}};
}

// As for variables, valid comes from the caller.
Json ToJson(const DDMethod& method, bool valid) {
  return {{"name", IdName(method.Id())},
          {"label", Optional(method.Label())},
          {"help", Optional(method.Help())},
          {"class", Indices(method.ClassSet())},
          {"valid", valid}};
}

Json ToJson(const DDRefreshRelation& relation) {
  // Triggers and refreshed items are listed by name only, and a null list becomes null.
  return {{"name", IdName(relation.Id())},
          {"triggers", Each(relation.TriggerItems(), IdName)},
          {"refresh", Each(relation.RefreshItems(), IdName)}};
}

Json ToJson(const DDUnitRelation& relation) {
  return {{"name", IdName(relation.Id())},
          {"unit", IdName(relation.UnitItem())},
          {"items", Each(relation.Items(), IdName)}};
}

Json ToJson(const DDItemArray& array) {
  return {{"name", IdName(array.Id())},
          {"label", Optional(array.Label())},
          {"elements", Each(array.Elements(), Deref())}};
}

Json ToJson(const DDArrayElement& element) {
  // Json::object makes the single-pair list an object keyed "index". It is passed as the head, so
  // index comes before the shared member fields.
  return WithMemberFields(Json::object({{"index", Optional(element.Index())}}), element);
}

Json ToJson(const DDCollection& collection) {
  return {{"name", IdName(collection.Id())},
          {"label", Optional(collection.Label())},
          {"members", Each(collection.Members(), Deref())}};
}

Json ToJson(const DDCollectionMember& member) {
  // As for array elements, but keyed by the member's name, which stays null when unset.
  return WithMemberFields(Json::object({{"name", Optional(member.Name())}}), member);
}

}  // namespace ddc::tool
