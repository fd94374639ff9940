/*
 * Builds the JSON objects for variables, changed values, methods and table points. VariableJson
 * joins the texts from ViewOf with the built variable's liveness and enumeration entries.
 * ChangedJson calls it for every name ChangedSince reports and adds the earlier value. PointsJson
 * and TableJson turn table points into JSON numbers, or null where a value is not finite, with
 * units and status as texts in lang.
 */
#include "view_json.h"

#include <cmath>

#include "value_text.h"

namespace ddc::tool {

namespace {

// In the shortest form, as the CSV has it: a point the device holds as a float shows as that float.
Json JsonNumber(double value) { return std::isfinite(value) ? Json::parse(PointValueText(value)) : Json(nullptr); }

}  // namespace

// kOther breaks out to the final return, which also covers any value outside the listed
// enumerators.
const char* KindWord(MenuEntry::Kind kind) {
  switch (kind) {
    case MenuEntry::Kind::kMenu: return "menu";
    case MenuEntry::Kind::kVariable: return "variable";
    case MenuEntry::Kind::kMethod: return "method";
    case MenuEntry::Kind::kOther: break;
  }
  return "other";
}

Json VariableJson(refhost::ReferenceHost& host, const std::string& variable, std::string_view lang) {
  const auto view = ViewOf(host, variable, lang);
  // The built variable is dereferenced below without a check, so the name must be one the host can
  // build.
  const auto built = host.BuildVariable(variable);
  Json json = {{"kind", "variable"},   {"name", view.name},   {"label", view.label},       {"value", view.value},
               {"unit", view.unit},     {"valid", view.valid}, {"writable", view.writable}, {"live", IsLive(*built)}};
  const auto choices = ChoicesOf(*built, lang);
  // The "entries" key appears only for an enumeration with entries and is omitted, not empty,
  // otherwise.
  if (!choices.empty()) {
    json["entries"] = Json::array();
    for (const auto& choice : choices) json["entries"].push_back({{"value", choice.value}, {"text", choice.text}});
  }
  return json;
}

Json ChangedJson(refhost::ReferenceHost& host, const Values& before, std::string_view lang) {
  Json changed = Json::array();
  for (const auto& name : ChangedSince(host, before)) {
    auto json = VariableJson(host, name, lang);
    const auto was = before.find(name);
    // A name missing from before shows "-". Otherwise the old value is formatted with the variable
    // as built now, so it takes the current entry texts and display format.
    json["was"] =
        was == before.end() ? std::string(kNoValue) : ValueText(*host.BuildVariable(name), was->second, lang);
    changed.push_back(std::move(json));
  }
  return changed;
}

Json MethodsJson(const std::vector<UserMethod>& methods) {
  Json json = Json::array();
  for (const auto& method : methods)
    json.push_back({{"name", method.name},
                    {"label", method.label},
                    {"help", method.help},
                    {"needs_unlock", method.needs_unlock}});
  return json;
}

Json PointsJson(const std::vector<TablePoint>& table) {
  Json points = Json::array();
  for (const auto& point : table)
    points.push_back({{"level", JsonNumber(point.level)}, {"volume", JsonNumber(point.volume)}});
  return points;
}

Json TableJson(refhost::ReferenceHost& host, const TableEditor& editor, std::string_view lang) {
  // Both units and the status go through the language lang, and the points come from TableOf for
  // this editor.
  return {{"level_unit", UnitText(host, editor.level_unit, lang)},
          {"volume_unit", UnitText(host, editor.volume_unit, lang)},
          {"status", ViewOf(host, editor.status, lang).value},
          {"points", PointsJson(TableOf(host, editor))}};
}

}  // namespace ddc::tool
