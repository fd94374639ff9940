/*
 * Builds the JSON status bar from the values the host already holds, so it never asks the device
 * for anything. A value the host does not hold becomes null instead of failing. StatusJson puts
 * the pieces together in one call: connection, access words, the device status bits and the
 * present error. The bits are chosen by testing the held status against the fixed bit name table,
 * and each bit's help comes from the description's bit entries with the same bit value. UtcText
 * stamps the refresh time.
 */
#include "status_bar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "access_levels.h"
#include "ddc/component.h"
#include "ddc/hart_codes.h"
#include "ddc/item_names.h"
#include "host/device/identity.h"
#include "device_view.h"
#include "host/hart/values.h"
#include "page_texts.h"
#include "texts.h"
#include "value_text.h"
#include "write_check.h"

namespace ddc::tool {

namespace {

// Null while the host holds no value for the variable, else the value's own JSON form.
Json Held(refhost::ReferenceHost& host, const char* variable) {
  const auto& value = host.Value(variable);
  return value.IsEmpty() ? Json(nullptr) : ToJson(value);
}

Json DeviceStatusJson(refhost::ReferenceHost& host, std::string_view lang) {
  const auto& value = host.Value(names::device_status);
  if (value.IsEmpty()) return {{"value", nullptr}, {"bits", Json::array()}};
  // A value that WholeOf cannot read as a whole number counts as 0, so "value" is 0 and no bit is
  // listed.
  const auto status = hart::WholeOf(value).value_or(0);
  const auto& entries = host.BuildVariable(names::device_status)->Type()->BitEnumValues();
  Json bits = Json::array();
  // Bits follow the order of kStatusBitNames, not the description's entries. A set bit that the
  // table does not name is never listed.
  for (const auto& [bit, name] : hart::kStatusBitNames) {
    if ((status & bit) == 0) continue;
    const auto entry = std::find_if(entries.begin(), entries.end(), [bit = bit](const auto& e) { return e.first == bit; });
    // A bit the description has no entry for, or an entry without a description, gets an empty
    // help.
    const auto help =
        entry == entries.end() ? std::string() : InLanguage(entry->second->Description().value_or(""), lang);
    bits.push_back({{"bit", bit}, {"name", name}, {"text", PageText(name, lang)}, {"help", help}});
  }
  return {{"value", status}, {"bits", std::move(bits)}};
}

Json ErrorJson(refhost::ReferenceHost& host, std::string_view lang) {
  const auto& value = host.Value(names::parActualError);
  if (value.IsEmpty()) return {{"code", nullptr}, {"text", nullptr}};
  const auto text = ValueText(*host.BuildVariable(names::parActualError), value, lang);
  // "code" keeps the raw value even when the text falls back to the page text, so both can be
  // shown.
  return {{"code", ToJson(value)}, {"text", text.empty() ? PageText("no_error", lang) : text}};  // its entry for none
}

}  // namespace

// The tag is left out here because StatusVariables adds it once on top of these.
std::vector<std::string> LiveStatusVariables() { return {names::parOperationCode, names::parActualError}; }

std::vector<std::string> StatusVariables() {
  auto variables = LiveStatusVariables();
  variables.push_back(names::tag);
  return variables;
}

Json StatusJson(refhost::ReferenceHost& host, const std::string& link, std::chrono::system_clock::time_point refreshed,
                std::string_view lang) {
  // The same English words serve as "level" and as the key that PageText translates.
  const auto words = AccessWords(host);
  return {{"connection",
           {{"device", CreateKernelInformation()->DeviceName()},
            {"link", link},
            {"tag", host.Value(names::tag).IsEmpty() ? Json(nullptr) : Json(TagText(host))},
            {"device_id", Held(host, refhost::kDeviceId)}}},
          {"access", {{"level", words}, {"text", PageText(words, lang)}}},
          {"device_status", DeviceStatusJson(host, lang)},
          {"error", ErrorJson(host, lang)},
          {"refreshed", UtcText(refreshed)}};
}

std::string UtcText(std::chrono::system_clock::time_point time, bool milliseconds) {
  // Flooring rather than truncating keeps time - whole within 0 to 999 ms even before the epoch.
  // For example, 10:32:35.250 gives a whole of 10:32:35 and a fraction of 250, written as ".250".
  const auto whole = std::chrono::floor<std::chrono::seconds>(time);
  const auto seconds = std::chrono::system_clock::to_time_t(whole);
  std::tm utc{};
  // gmtime_r fills the local tm instead of shared static storage.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::string out = text;
  if (milliseconds) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time - whole).count();
    std::snprintf(text, sizeof text, ".%03d", static_cast<int>(ms));
    out += text;
  }
  return out + "Z";
}

}  // namespace ddc::tool
