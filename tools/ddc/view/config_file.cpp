/*
 * Saves a device's configuration to JSON and reads it back. ReadConfiguration reads each
 * offline-set variable the access can read, lists the rest in not_saved, reads the table only
 * while TableInUse holds, and builds the header last. ConfigurationText writes the values with
 * entry text, unit and validity, all built at the configuration's own values. ParseConfiguration
 * limits size and nesting, checks format and version, accepts only offline-set names, and takes a
 * table only with exactly as many points as the editor has levels. CheckDescribed then tests the
 * header against the description and, when a device is attached, against the device.
 */
#include "config_file.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "ddc/component.h"
#include "ddc/device_layout.h"
#include "ddc/member_names.h"
#include "device_view.h"
#include "exit_codes.h"
#include "host/device/identity.h"
#include "host/hart/values.h"
#include "text_helpers.h"
#include "texts.h"
#include "value_text.h"

namespace ddc::tool {

using host::DDValue;

namespace {

// Identity items of the description, whether the offline set holds them or not.
constexpr std::string_view kIdentityItems[] = {
    names::tag,
    names::descriptor,
    names::message,
    names::polling_address,
    names::final_assembly_number,
    names::sensor_serial_number,
    names::parTagNumber,
    names::parSerialNumber,
};

// The collection that names the linearisation mode, and its member.
constexpr const char* kLinearisationCollection = names::col_Linearisation;
constexpr const char* kLinearisationMember = members::Linearisation;

// A configuration nests four levels: the document, the table, its points, a point.
constexpr int kMaxConfigDepth = 8;

// Keys of the document.
constexpr const char* kHeader = "header";
constexpr const char* kValues = "values";
constexpr const char* kNotSaved = "not_saved";
constexpr const char* kTable = "table";
constexpr const char* kValue = "value";
constexpr const char* kPoints = "points";
constexpr const char* kLevelKey = "level";
constexpr const char* kVolumeKey = "volume";

// The format always yields 20 characters, so the 32-byte buffer holds them with the terminator;
// gmtime_r gives UTC whatever the local zone is.
std::string UtcText(std::chrono::system_clock::time_point now) {
  const auto seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A variable with no whole-number value reads as 0 instead of failing, so a header can carry 0 for
// an identity value the host does not hold.
std::int64_t Whole(refhost::ReferenceHost& host, const char* variable) {
  return hart::WholeOf(host.Value(variable)).value_or(0);
}

// Built from the host's current values, so it must be called after those values have been read;
// the tool text joins the literal "ddc " with DDC_VERSION at compile time.
ConfigHeader HeaderOf(refhost::ReferenceHost& host, std::chrono::system_clock::time_point now) {
  return {Whole(host, refhost::kManufacturerId),
          Whole(host, refhost::kDeviceType),
          Whole(host, names::transmitter_revision),
          std::string(Trimmed(CreateKernelInformation()->GetLocalVersion(), " ")),
          TagText(host),
          LongAddressText(refhost::LongAddressOf(host)),
          UtcText(now),
          "ddc " DDC_VERSION};
}

// A float of four bytes as the shortest number that reads back as that float, for a reader.
Json ValueJson(const host::DDVariable& built, const DDValue& value) {
  // Values that are not real numbers go through ToJson unchanged.
  if (!value.IsReal()) return ToJson(value);
  const double real = std::get<double>(value.Get());
  // NaN and infinity have no JSON number, so they are written as null; ParsedValue reads null back
  // as an empty DDValue.
  if (!std::isfinite(real)) return nullptr;
  // A type of four bytes counts as single precision; a missing type or unknown size is written at
  // full double precision.
  const bool single = built.Type() && built.Type()->Size().value_or(0) == sizeof(float);
  // Parsing the display text back with stod keeps the entry a JSON number rather than text.
  return single ? Json(std::stod(PointValueText(real))) : Json(real);
}

// Table points always go through the display text, whatever the size of their type.
Json PointJson(double value) { return std::stod(PointValueText(value)); }

Json HeaderJson(const ConfigHeader& header) {
  // ParseHeader checks format and format_version before any other key, and it requires every key
  // written here.
  return {{"format", kConfigFormat},
          {"format_version", kConfigFormatVersion},
          {"manufacturer", header.manufacturer},
          {"device_type", header.device_type},
          {"device_revision", header.device_revision},
          {"component_version", header.component_version},
          {"tag", header.tag},
          {"long_address", header.long_address},
          {"time", header.time},
          {"tool", header.tool}};
}

// What a reader sees beside a value: its entry text, its unit, and that it is not valid there.
Json EntryJson(refhost::ReferenceHost& host, const ConfigValue& saved, const refhost::ValueLayer& layer) {
  // Computed outside the build below because ShownAt enters BuildingWith on the same layer itself.
  const auto shown = ShownAt(host, saved.name, layer, kEnglish);
  Json entry;
  // Built under the configuration's layer, so type, unit and validity follow the saved values
  // rather than the host's current ones.
  host.BuildingWith(layer, [&] {
    const auto built = host.BuildVariable(saved.name);
    entry[kValue] = ValueJson(*built, saved.value);
    const auto kind = built->Type() ? built->Type()->Kind() : std::nullopt;
    // Only enumerated and bit-enumerated variables get "text"; numbers carry the value and, when
    // there is one, a unit.
    if (kind == host::kEnumeratedType || kind == host::kBitEnumeratedType) entry["text"] = shown.text;
    if (!shown.unit.empty()) entry["unit"] = shown.unit;
    // "valid" is written only when it is false, so a valid value adds no key.
    if (!host.VariableValidity(saved.name)) entry["valid"] = false;
  });
  return entry;
}

// --- reading a document ------------------------------------------------------------------------

[[noreturn]] void Refuse(const std::string& why) { throw Refusal("configuration file: " + why); }

// Refuses both a non-object and a missing key; where names the enclosing part, such as a variable
// or "table point 3", in the message.
const Json& Member(const Json& object, const char* key, const std::string& where) {
  if (!object.is_object() || !object.contains(key)) Refuse(where + " has no \"" + key + "\"");
  return object.at(key);
}

std::int64_t WholeMember(const Json& object, const char* key) {
  const auto& member = Member(object, key, kHeader);
  // A float such as 2.0 is refused here; only JSON integers pass.
  if (!member.is_number_integer()) Refuse(std::string(kHeader) + " \"" + key + "\" is no whole number");
  return member.get<std::int64_t>();
}

std::string TextMember(const Json& object, const char* key) {
  const auto& member = Member(object, key, kHeader);
  if (!member.is_string()) Refuse(std::string(kHeader) + " \"" + key + "\" is no text");
  return member.get<std::string>();
}

ConfigHeader ParseHeader(const Json& header) {
  // Checked before the version, so a foreign JSON document is reported as no configuration rather
  // than as a wrong version.
  if (Member(header, "format", kHeader) != kConfigFormat) Refuse("this is no ddc configuration");
  // Any version other than kConfigFormatVersion is refused, older and newer alike.
  const auto version = WholeMember(header, "format_version");
  if (version != kConfigFormatVersion)
    Refuse("format version " + std::to_string(version) + ", this ddc reads version " +
           std::to_string(kConfigFormatVersion));
  return {WholeMember(header, "manufacturer"),
          WholeMember(header, "device_type"),
          WholeMember(header, "device_revision"),
          TextMember(header, "component_version"),
          TextMember(header, "tag"),
          TextMember(header, "long_address"),
          TextMember(header, "time"),
          TextMember(header, "tool")};
}

// Integers are tested before floats, so 2 stays an int64 and 2.0 becomes a double; booleans,
// arrays and objects are refused.
DDValue ParsedValue(const std::string& name, const Json& entry) {
  const auto& value = Member(entry, kValue, name);
  if (value.is_null()) return DDValue();
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number_float()) return value.get<double>();
  if (value.is_string()) return value.get<std::string>();
  Refuse("the value of " + name + " is neither a number nor text");
}

// Walking the offline set rather than the file keeps the result in the set's order, whatever the
// file's key order; set members missing from the file are simply left out.
std::vector<ConfigValue> ParseValues(refhost::ReferenceHost& host, const Json& values) {
  if (!values.is_object()) Refuse("\"values\" is no object");
  const auto offline = MenuVariables(host, kOfflineSet);
  std::vector<ConfigValue> parsed;
  for (const auto& name : offline)
    if (values.contains(name)) parsed.push_back({name, ParsedValue(name, values.at(name))});
  // A second pass refuses any key outside the offline set, so one unknown name rejects the whole
  // file.
  for (const auto& [name, entry] : values.items())
    if (std::find(offline.begin(), offline.end(), name) == offline.end())
      Refuse(name + " is not part of a configuration (the variables of " + kOfflineSet + ")");
  return parsed;
}

// Integer and float JSON numbers are both accepted; n is the zero-based point index used in
// messages.
double PointNumber(const Json& point, const char* key, std::size_t n) {
  const auto& value = Member(point, key, "table point " + std::to_string(n));
  if (!value.is_number()) Refuse("table point " + std::to_string(n) + ": its " + key + " is no number");
  return value.get<double>();
}

std::vector<TablePoint> ParseTable(const Json& table, std::size_t size) {
  const auto& points = Member(table, kPoints, kTable);
  // The count must equal the editor's level count exactly; a missing or a non-array "points" is
  // refused the same way.
  if (!points.is_array() || points.size() != size) Refuse("the table must have " + std::to_string(size) + " points");
  std::vector<TablePoint> parsed;
  for (std::size_t n = 0; n < points.size(); ++n)
    parsed.push_back({PointNumber(points[n], kLevelKey, n), PointNumber(points[n], kVolumeKey, n)});
  return parsed;
}

// Whether the description's variable takes the value: an entry of an enumeration, within the
// limits of a number.
bool Describes(refhost::ReferenceHost& host, const char* variable, std::int64_t value) {
  // A variable with no type describes nothing, so the check refuses.
  const auto type = host.BuildVariable(variable)->Type();
  if (!type) return false;
  // An enumeration takes only its entry keys; every other kind, bit enumerations included, goes
  // through the type's limits.
  if (type->Kind() == host::kEnumeratedType)
    return std::any_of(type->EnumValues().begin(), type->EnumValues().end(),
                       [&](const auto& entry) { return entry.first == value; });
  return hart::WithinLimits(*type, static_cast<double>(value));
}

// Compares the saved header value with the value the host holds for the attached device.
void CheckIdentity(const char* what, std::int64_t saved, std::int64_t device) {
  if (saved != device)
    throw Refusal("the configuration is of " + std::string(what) + " " + std::to_string(saved) + ", the device is of " +
                  std::to_string(device) + "; nothing was written");
}

}  // namespace

// Example: manufacturer 0x26, device type 0x1A, device id 0x00ABCD give "261A00ABCD"; the
// manufacturer is masked to six bits and the id to 24 bits, so it takes six digits.
std::string LongAddressText(const hart::Address& address) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%06X", address.manufacturer_id & 0x3F, address.device_type,
                address.device_id & 0xFFFFFF);
  return text;
}

// A linear search over the eight names in kIdentityItems.
bool IsIdentity(std::string_view variable) {
  return std::find(std::begin(kIdentityItems), std::end(kIdentityItems), variable) != std::end(kIdentityItems);
}

// Linear, returning the first match; nullptr when the name is absent.
const DDValue* Configuration::Find(const std::string& name) const {
  const auto it = std::find_if(values.begin(), values.end(), [&](const ConfigValue& v) { return v.name == name; });
  return it == values.end() ? nullptr : &it->value;
}

// A later entry with the same name overwrites an earlier one.
refhost::ValueLayer Configuration::Layer() const {
  refhost::ValueLayer layer;
  for (const auto& [name, value] : values) layer[name] = value;
  return layer;
}

ShownValue ShownAt(refhost::ReferenceHost& host, const std::string& variable, const refhost::ValueLayer& layer,
                   std::string_view lang) {
  ShownValue shown;
  host.BuildingWith(layer, [&] {
    const auto built = host.BuildVariable(variable);
    // layer.at throws when the layer lacks the variable, hence the precondition in the
    // declaration.
    shown.text = ValueText(*built, layer.at(variable), lang);
    // The description's constant unit is used first; the unit variable is consulted only when
    // there is none, and only if the layer holds its value, or else the unit stays empty.
    shown.unit = InLanguage(built->ConstantUnit().value_or(""), lang);
    const auto unit_variable = UnitVariableOf(host, variable);
    if (shown.unit.empty() && unit_variable && layer.contains(*unit_variable))
      shown.unit = ValueText(*host.BuildVariable(*unit_variable), layer.at(*unit_variable), lang);
  });
  return shown;
}

// Reads the mode from the host's current value, so the mode variable must have been read from the
// device first.
bool TableInUse(refhost::ReferenceHost& host) {
  const auto collection = host.BuildCollection(kLinearisationCollection);
  const auto member = host.GetCollectionMember(*collection, DDValue(kLinearisationMember));
  // A missing linearisation member is an error in the description, not in the file.
  if (!member) throw host::HostError(std::string("no linearisation mode in ") + kLinearisationCollection);
  return host.Value(member->Id()->Name()) == device::kLinearisationTableOn;
}

RunOutcome RunUnwatched(refhost::ReferenceHost& host, const TableEditor& editor, const std::string& method) {
  // Every callback is discarded, so the run shows nothing; messages are still produced in English
  // for FailureOf.
  class Unseen final : public RunWatch::Listener {
   public:
    void Text(const std::string&) override {}
    void Status(const std::string&) override {}
    void Progress(std::size_t, std::size_t) override {}
  } unseen;
  return RunOnDevice(host, editor, method, std::make_shared<RunWatch>(host, editor, std::string(kEnglish), unseen));
}

std::vector<TablePoint> ReadTable(refhost::ReferenceHost& host, const TableEditor& editor) {
  const auto outcome = RunUnwatched(host, editor, editor.read_method);
  if (const auto failure = FailureOf(host, editor, outcome, std::string(kEnglish))) {
    // An aborted run becomes RunAborted and any other failure becomes DeviceRefused, both carrying
    // FailureOf's text.
    if (outcome.aborted) throw RunAborted(*failure);
    throw DeviceRefused(*failure);
  }
  // On success the points are taken from the host's values, which the read method has just filled.
  return TableOf(host, editor);
}

Configuration ReadConfiguration(refhost::ReferenceHost& host, refhost::DeviceAccess& access, const TableEditor& editor,
                                std::chrono::system_clock::time_point now) {
  Configuration config;
  for (const auto& name : MenuVariables(host, kOfflineSet)) {
    // Unreadable variables are recorded in not_saved with a reason instead of in values, so values
    // holds only what the device returned.
    if (!access.Readable(name)) {
      config.not_saved.emplace_back(name, "no command reads it");
      continue;
    }
    access.Read(name);
    config.values.push_back({name, host.Value(name)});
  }
  if (TableInUse(host)) config.table = ReadTable(host, editor);
  // The header is built after the reads, so it takes the identity values the host now holds.
  config.header = HeaderOf(host, now);
  return config;
}

std::string ConfigurationText(refhost::ReferenceHost& host, const Configuration& config) {
  Json document;
  document[kHeader] = HeaderJson(config.header);
  // Each entry is built at the configuration's own values, not the host's, so units and entry
  // texts match what is being saved.
  const auto layer = config.Layer();
  document[kValues] = Json::object();
  for (const auto& saved : config.values) document[kValues][saved.name] = EntryJson(host, saved, layer);
  // not_saved is always written, as an empty object when nothing was left out.
  document[kNotSaved] = Json::object();
  for (const auto& [name, why] : config.not_saved) document[kNotSaved][name] = why;
  // No table key means no table, and ParseConfiguration then leaves the table empty.
  if (config.table) {
    Json points = Json::array();
    for (const auto& point : *config.table)
      points.push_back({{kLevelKey, PointJson(point.level)}, {kVolumeKey, PointJson(point.volume)}});
    document[kTable] = {{kPoints, points}};
  }
  return Serialize(document, 2) + "\n";
}

// kMaxConfigBytes is 1 << 20, so shifting by 20 gives 1 and the message says "1 MiB".
Refusal ConfigurationTooLarge() {
  return Refusal("configuration file: larger than " + std::to_string(kMaxConfigBytes >> 20) +
                 " MiB, more than any configuration");
}

Configuration ParseConfiguration(refhost::ReferenceHost& host, const TableEditor& editor, std::string_view text) {
  // The size is checked before parsing, so an oversized text is never walked.
  if (text.size() > kMaxConfigBytes) throw ConfigurationTooLarge();
  // Bounded before anything walks or copies it, as those recurse.
  const auto bounded = [](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxConfigDepth) Refuse("nested deeper than any configuration");
    return true;
  };
  // With exceptions off, malformed text comes back as a discarded value instead of throwing; the
  // next line turns that into a refusal.
  const auto document = Json::parse(text, bounded, false);
  if (document.is_discarded()) Refuse("not valid JSON");
  Configuration config;
  config.header = ParseHeader(Member(document, kHeader, "the document"));
  config.values = ParseValues(host, Member(document, kValues, "the document"));
  // not_saved is only informative: a non-object is ignored and a non-text reason is kept as its
  // JSON text.
  if (document.contains(kNotSaved) && document.at(kNotSaved).is_object())
    for (const auto& [name, why] : document.at(kNotSaved).items())
      config.not_saved.emplace_back(name, why.is_string() ? why.get<std::string>() : why.dump());
  // A table present in the file must have exactly one point per editor level.
  if (document.contains(kTable)) config.table = ParseTable(document.at(kTable), editor.levels.size());
  return config;
}

void CheckDescribed(refhost::ReferenceHost& host, const Configuration& config, bool device_attached) {
  const auto& header = config.header;
  const struct {
    const char* what;
    const char* variable;
    std::int64_t saved;
  } checks[] = {{"manufacturer", refhost::kManufacturerId, header.manufacturer},
                {"device type", refhost::kDeviceType, header.device_type},
                {"device revision", names::transmitter_revision, header.device_revision}};
  // The checks run in order: manufacturer, device type, revision. The first failure refuses; the
  // description check comes before the device comparison for each.
  for (const auto& check : checks) {
    if (!Describes(host, check.variable, check.saved))
      throw Refusal("the configuration is of " + std::string(check.what) + " " + std::to_string(check.saved) +
                    ", which this description does not describe; nothing was written");
    // Compares against the host's value, which is 0 when it was not read.
    if (device_attached) CheckIdentity(check.what, check.saved, Whole(host, check.variable));
  }
}

// Reals use the display text, so a value is typed back the way it was shown; an empty value gives
// empty text.
std::string InputText(const DDValue& value) {
  if (value.IsText()) return std::get<std::string>(value.Get());
  if (value.IsReal()) return PointValueText(std::get<double>(value.Get()));
  if (value.IsInteger()) return std::to_string(std::get<std::int64_t>(value.Get()));
  return {};
}

}  // namespace ddc::tool
