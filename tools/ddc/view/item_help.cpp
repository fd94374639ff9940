/*
 * Answers a help request for one name. HelpJson tries variable, then method, then menu, and builds
 * JSON for the first kind the host finds, combining the built item, its view at current values and
 * texts in the asked language.
 */
#include "item_help.h"

#include <algorithm>

#include "access_levels.h"
#include "ddc/device_layout.h"
#include "device_view.h"
#include "navigation.h"
#include "refusal.h"
#include "texts.h"
#include "value_text.h"
#include "view_json.h"

namespace ddc::tool {

namespace {

struct TypeName {
  std::int32_t kind;
  const char* name;
};

constexpr TypeName kTypeNames[] = {
    {host::kFloatType, "float"},       {host::kSignedType, "integer"},   {host::kUnsignedType, "unsigned integer"},
    {host::kEnumeratedType, "enumeration"}, {host::kBitEnumeratedType, "bits"}, {host::kIndexType, "index"},
    {host::kTextType, "text"},         {host::kDateType, "date"},
};

Json Text(const std::optional<std::string>& text, std::string_view lang) {
  return text ? Json(InLanguage(*text, lang)) : Json(nullptr);
}

Json TypeJson(const host::DDVarType& type) {
  // A type with no kind is named as a float; a kind missing from kTypeNames is shown as "type N".
  const auto kind = type.Kind().value_or(host::kFloatType);
  const auto found = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                  [&](const TypeName& t) { return t.kind == kind; });
  return found == std::end(kTypeNames) ? Json("type " + std::to_string(kind)) : Json(found->name);
}

Json Limit(const std::optional<host::DDValue>& limit) { return limit ? ToJson(*limit) : Json(nullptr); }

Json EntriesJson(const host::DDVariable& built, std::string_view lang) {
  Json entries = Json::array();
  // Enumeration choices come first, then each bit with its description, or empty text when it has
  // none.
  for (const auto& choice : ChoicesOf(built, lang)) entries.push_back({{"value", choice.value}, {"text", choice.text}});
  for (const auto& [bit, entry] : built.Type()->BitEnumValues())
    entries.push_back({{"value", bit}, {"text", InLanguage(entry->Description().value_or(""), lang)}});
  return entries;
}

Json VariableHelp(refhost::ReferenceHost& host, const std::string& name, std::string_view lang) {
  const auto built = host.BuildVariable(name);
  const auto& type = *built->Type();
  const auto view = ViewOf(host, name, lang);
  // Limits are read at device::kLimitRange and are null when absent; unit, valid and writable come
  // from ViewOf, so they follow the host's current values.
  return {{"kind", "variable"},
          {"name", name},
          {"label", view.label},
          {"help", Text(built->Help(), lang)},
          {"type", TypeJson(type)},
          {"unit", view.unit},
          {"limits",
           {{"min", Limit(type.MinValue(device::kLimitRange))}, {"max", Limit(type.MaxValue(device::kLimitRange))}}},
          {"entries", EntriesJson(*built, lang)},
          {"access", AccessRule(host, name)},
          {"valid", view.valid},
          {"writable", view.writable},
          {"live", IsLive(*built)}};
}

Json MethodHelp(refhost::ReferenceHost& host, const std::string& name, std::string_view lang) {
  const auto built = host.BuildMethod(name);
  const auto methods = UserMethods(host, lang);
  // A method is a user method only when UserMethods lists it, and needs_unlock is false for any
  // other method.
  const auto user = std::find_if(methods.begin(), methods.end(), [&](const UserMethod& m) { return m.name == name; });
  return {{"kind", "method"},
          {"name", name},
          {"label", built->Label() ? InLanguage(*built->Label(), lang) : name},
          {"help", Text(built->Help(), lang)},
          {"valid", host.MethodValidity(name)},
          {"user_method", user != methods.end()},
          {"needs_unlock", user != methods.end() && user->needs_unlock}};
}

Json MenuHelp(refhost::ReferenceHost& host, const std::string& name, std::string_view lang) {
  const auto shown = MenuEntries(host, name, lang);
  Json entries = Json::array();
  // MenuEntries puts the menu itself first, so skipping it leaves only the direct entries, and
  // front() gives the menu's own label.
  for (auto entry = shown.begin() + 1; entry != shown.end(); ++entry)
    entries.push_back({{"kind", KindWord(entry->kind)}, {"name", entry->name}, {"label", entry->label}});
  return {{"kind", "menu"}, {"name", name}, {"label", shown.front().label}, {"entries", std::move(entries)}};
}

}  // namespace

Json HelpJson(refhost::ReferenceHost& host, const std::string& name, std::string_view lang) {
  // If a name is registered under several kinds, the variable wins, then the method, then the
  // menu.
  if (host.Find(name, host::kVariableKind)) return VariableHelp(host, name, lang);
  if (host.Find(name, host::kMethodKind)) return MethodHelp(host, name, lang);
  if (host.Find(name, host::kMenuKind)) return MenuHelp(host, name, lang);
  throw Refusal("no variable, method or menu " + name);
}

}  // namespace ddc::tool
