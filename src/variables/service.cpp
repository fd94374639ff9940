/*
 * Builds the table of service parameters, pairing each variable name with a Definition, which is a
 * list of steps assembled from a Row. A Row gives the label, an access Rule, the value type and,
 * optionally, a format, a unit and limits. service() turns the Row into steps in a fixed order,
 * and add_access picks the class and handling steps for the rule. Lengths and speeds carry a
 * millimetre and an inch variant, which metric_or_imperial turns into a choice on parDistanceUnit
 * so that unit and limits switch together. ServiceParameters builds the whole table on its first
 * call and returns the same vector after that.
 */
#include <optional>
#include <string>
#include <variant>

#include "ddc/item_names.h"
#include "variables/access.h"
#include "variables/catalogue.h"
#include "variables/device_parameters.h"

namespace ddc::variables {

namespace {

// --- Distance-dependent units and limits -----------------------------------------------------

enum class Measure { kMetric, kImperial };
// parDistanceUnit offers only m, ft, mm and in. Any other value, the empty one before the first
// read included, counts as metric: the other distance choices of the device fall back to metric
// values too, and unit and limits always agree.
inline constexpr Measure kOtherDistanceUnit = Measure::kMetric;

// A value in millimetres (m, mm) or inches (ft, in).
struct MetricOrImperial {
  // Taken for m and mm, and for every other unit value, because kOtherDistanceUnit is metric.
  DDValue metric;
  // Taken for ft and in. In the tables below it is the millimetre value divided by 25.4, so 5000
  // mm gives 196.85 in.
  DDValue imperial;
};

// The four leading arguments give the metric value for the two metric units and the imperial value
// for the two imperial ones. The last argument covers any other unit value and resolves to
// v.metric while kOtherDistanceUnit is kMetric. Units and limits both pass through here, so
// changing that constant moves both fallbacks together.
Choice metric_or_imperial(const MetricOrImperial& v) {
  return by_distance_unit(v.metric, v.imperial, v.imperial, v.metric,
                          kOtherDistanceUnit == Measure::kMetric ? v.metric : v.imperial);
}

// --- The service template -------------------------------------------------------------------

// Which codes unlock writing: none, unlock code 2 or 3 (service write), unlock code 3 alone
// (debug value, debug index). Every rule shows the parameter only at the service levels.
enum class Rule { kReadOnly, kServiceWrite, kDebugValue, kDebugIndex };

// A constant unit, set before the type, or a distance-dependent one, set last.
using Units = std::variant<std::monostate, std::string, MetricOrImperial>;

// Bounds of a writable number; each bound is either a constant or a choice that depends on the
// unit.
struct Limits {
  ValueSpec min;
  ValueSpec max;
};
// For ranges that ignore the distance unit, such as 1 to 32 for the MAM filter length.
Limits limits(DDValue min, DDValue max) { return {min, max}; }
// Each bound goes through metric_or_imperial, so a field shown in inches is also bounded in
// inches. For example, range_40m allows 0 to 40000 under m or mm, and 0 to 1574.8 under ft or in.
Limits distance_limits(const MetricOrImperial& min, const MetricOrImperial& max) {
  return {metric_or_imperial(min), metric_or_imperial(max)};
}

// One row of the service tables. The format is both edit and display format; none keeps "%G".
struct Row {
  // Multi-language text in the "|en|..." form; it is moved into the label step.
  std::string label;
  // Decides which class and handling steps add_access appends.
  Rule rule;
  // The type step, such as real() or enumerated(...). It comes after a constant unit and before
  // the format and the limits.
  Step type;
  // Empty adds no formats step; text, enumeration and several counter rows rely on that.
  std::string format = {};
  // With monostate no unit step is added. The table puts kNoUnit here when a row has no unit but
  // must still reach the limits field, which comes next.
  Units unit = {};
  // When present, min and max are added as a pair.
  std::optional<Limits> limits = {};
};

// Appends one class step and one handling step for each rule. The catalogue test expects exactly
// one Classes step per definition, so a new rule should also add just one class step.
void add_access(Definition& def, Rule rule) {
  switch (rule) {
    // Read-only rows get the read-only and the diagnostic class together, with read_only handling.
    case Rule::kReadOnly: def.insert(def.end(), {classes({kReadOnlyClass, kDiagnosticClass}), read_only()}); break;
    // In the access test this pair gives class 2 when unlock code 2 or 3 is set, and classes 1 and
    // 9 otherwise.
    case Rule::kServiceWrite: def.insert(def.end(), {service_write_class(), service_write_handling()}); break;
    // Opens only with unlock code 3. When locked, the access test expects the same classes as a
    // service write: 1 and 9.
    case Rule::kDebugValue: def.insert(def.end(), {debug_value_class(), debug_handling()}); break;
    // The class stays fixed at read only whatever the code. debug_handling alone makes the value
    // writable under unlock code 3, as the access test's debug index pattern expects.
    case Rule::kDebugIndex: def.insert(def.end(), {classes({kReadOnlyClass}), debug_handling()}); break;
  }
}

// Steps go in this order: visibility, label, class and handling, constant unit, type, format, min
// and max, and last a distance unit. The row is taken by value so its label and type can be moved
// out of it.
Definition service(Row row) {
  // Every row opens with the same two steps.
  Definition def{service_visible(), label(std::move(row.label))};
  add_access(def, row.rule);
  // Constant texts such as "|en|MHz", "|en|ms" or kDecibels take this path, ahead of the type.
  if (const auto* constant = std::get_if<std::string>(&row.unit)) def.push_back(unit(*constant));
  def.push_back(std::move(row.type));
  // A text(16) row, for example, skips this step.
  if (!row.format.empty()) def.push_back(formats(row.format));
  if (row.limits) def.insert(def.end(), {min(row.limits->min), max(row.limits->max)});
  // Resolved by the same metric_or_imperial as distance_limits, so the unit shown and the range
  // both switch on the same parDistanceUnit value.
  if (const auto* distance = std::get_if<MetricOrImperial>(&row.unit))
    def.push_back(unit(metric_or_imperial(*distance)));
  return def;
}

// --- Texts and ranges used by several parameters ---------------------------------------------
// Built when the table is, so that loading the component allocates nothing.

Units length_unit() { return MetricOrImperial{"mm", "in"}; }
// The speed rows reuse range_40m as their limits, giving 0 to 40000 mm/s or 0 to 1574.8 in/s.
Units speed_unit() { return MetricOrImperial{"mm/s", "in/s"}; }
// Fills the unit slot in rows that have limits but no unit, because Row fields are given in order.
constexpr std::monostate kNoUnit{};

// 40 m is 40000 mm, and 40000 / 25.4 gives 1574.8 in.
Limits range_40m() { return distance_limits({0, 0.0}, {40000, 1574.8}); }
// Used for zero distance and the plausibility-function distances.
Limits range_5m() { return distance_limits({0, 0.0}, {5000, 196.85}); }
// Symmetric, from -5000 to 5000 mm or -196.85 to 196.85 in, so inactive length and total length
// can be negative.
Limits span_5m() { return distance_limits({-5000, -196.85}, {5000, 196.85}); }
// Used only for the hysteresis width; 1000 mm / 25.4 gives 39.37 in.
Limits range_1m() { return distance_limits({0, 0.0}, {1000, 39.37}); }
// Independent of the distance unit. It also bounds the real-valued low pass filter to 0 to 255.
Limits byte_range() { return limits(0, 255); }

// Two parameters share this label.
constexpr const char* kFactoryMapValid = "|en|fact. map. valid";

// Third choice of parFactoryTdt, after kOff and kOn. It is the only label in this file with texts
// beyond |en|.
constexpr const char* kReset = "|en|reset|de|löschen|fr|reset|es|borrar|it|reset|nl|reset";
// Returned by value, so the factory map and customer map validity enumerations each get their own
// list.
std::vector<EnumEntry> active_or_not() { return {{0, "|en|not active"}, {1, "|en|active"}}; }

// Short names for the two rules most rows use; the debug rules are written out in full.
constexpr auto kReadOnly = Rule::kReadOnly;
constexpr auto kServiceWrite = Rule::kServiceWrite;

}  // namespace

// The service parameters (positions 118 to 204).
const std::vector<VariableEntry>& ServiceParameters() {
  // A function-local static, built once on the first call even if that call comes from several
  // threads at once. One label, kFactoryMapValid, serves both the writable parFactoryTdt, which
  // has a reset choice, and the read-only parFactoryMappingValid. The D/A adjustments allow 0 to
  // 65535, which is the full range of their two-byte unsigned type. The debug value is bounded to
  // plus or minus 10,000,000.
  static const std::vector<VariableEntry> entries = {
      // Present echo values.
      {names::parCurrentAmplitude, service({"|en|pres. amplitude", kReadOnly, signed_int(1), "3i", kDecibels})},
      {names::parAmplitudeOverSupp, service({"|en|ampl. over map.", kReadOnly, signed_int(1), "3i", kDecibels})},
      {names::parAmplitudeOverFAC, service({"|en|ampl. over FAC", kReadOnly, signed_int(1), "4i", kDecibels})},
      {names::parUnfilteredDistance, service({"|en|unfilt. distance", kReadOnly, real(), "8.2f", length_unit()})},
      {names::parCalcEdgeParameter, service({"|en|pres. edge param", kReadOnly, unsigned_int(1), "4.1u", kDecibels})},
      {names::parCurrentFirstEchoFactor, service({"|en|present FEF", kReadOnly, real(), "5.2f", kDecibels})},
      // Device information.
      {names::parDeviceName, service({"|en|device name", kServiceWrite, text(16)})},
      {names::parOrderCode, service({"|en|order code", kServiceWrite, text(16)})},
      // Filters and level speed limits.
      {names::parMamFilterLength,
       service({"|en|MAM filt. length", kServiceWrite, unsigned_int(1), "2.1u", kNoUnit, limits(1, 32)})},
      {names::parMamFilterBorder,
       service({"|en|MAM filt. border", kServiceWrite, unsigned_int(1), "2.1u", kNoUnit, limits(0, 15)})},
      {names::parLowPassFilter,
       service({"|en|low pass filter", kServiceWrite, real(), "5.1f", kSeconds, byte_range()})},
      {names::parHystereseWidth,
       service({"|en|hysterese width", kServiceWrite, real(), "8.3f", length_unit(), range_1m()})},
      {names::parEchoLostRampUp,
       service({"|en|max. fill. speed", kServiceWrite, real(), "9.3f", speed_unit(), range_40m()})},
      {names::parEchoLostRampDown,
       service({"|en|max. drain speed", kServiceWrite, real(), "9.3f", speed_unit(), range_40m()})},
      // Raw distances.
      {names::parUnfilteredDistanceRaw, service({"|en|unflt. dist. raw", kReadOnly, real(), "9.3f", length_unit()})},
      {names::parUnfilteredDistanceFine, service({"|en|unflt. dist.fine", kReadOnly, real(), "9.3f", length_unit()})},
      {names::parUnfilteredDistancePhase, service({"|en|unflt.dist.phase", kReadOnly, real(), "9.3f", length_unit()})},
      // Envelope.
      {names::parHKStatistik,
       service({"|en|env. statistics", kServiceWrite, unsigned_int(1), "3.1u", kNoUnit, byte_range()})},
      {names::parFilterBreite,
       service({"|en|env. smoothing", kServiceWrite, unsigned_int(1), "2.1u", kNoUnit, limits(0, 77)})},
      {names::parNumberOfEnvelopeAverage,
       service({"|en|env. avg. count", kServiceWrite,
                enumerated(1, {{0, "|en|1"}, {1, "|en|4"}, {2, "|en|8"}, {3, "|en|16"}})})},
      {names::parAverage, service({"|en|ZF average", kServiceWrite, enumerated(1, off_on())})},
      {names::parEnvelopeEnergy, service({"|en|envel. energy", kReadOnly, real(), "9.3f", kDecibels})},
      // Mapping.
      {names::parMappingAdder,
       service({"|en|mapping adder", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      {names::parMappingWidth,
       service({"|en|mapping scanrate", kServiceWrite, unsigned_int(1), "3.1u", kNoUnit, limits(1, 255)})},
      {names::parMappingAverage,
       service({"|en|mapping average", kServiceWrite, unsigned_int(1), "3.1u", kNoUnit, byte_range()})},
      {names::parFactoryTdt,
       service({kFactoryMapValid, kServiceWrite, enumerated(1, {{0, kOff}, {1, kOn}, {2, kReset}})})},
      {names::parFacAdder, service({"|en|FAC adder", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      {names::parFACWidth,
       service({"|en|FAC scan rate", kServiceWrite, unsigned_int(1), "3.1u", kNoUnit, limits(1, 255)})},
      {names::parRangeFactoryMap, service({"|en|range fact. map", kReadOnly, real(), "9.3f"})},
      {names::parFactoryMappingValid, service({kFactoryMapValid, kReadOnly, enumerated(1, active_or_not())})},
      {names::parCustomerMappingValid, service({"|en|cust. map. valid", kReadOnly, enumerated(1, active_or_not())})},
      // Edge and first echo factor.
      {names::parEdgeDetectionMode,
       service({"|en|edge detec. mode", kServiceWrite,
                enumerated(1, {{0, "|en|front of echo"}, {1, "|en|behind echo"}, {2, "|en|middle of echo"}})})},
      {names::parEdgeParameter,
       service({"|en|edge parameter", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      {names::parFirstEchoFactor,
       service({"|en|First Echo Fact.", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      {names::parFefThreshold,
       service({"|en|FEF threshold", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      {names::parFefNearFactor,
       service({"|en|FEF at near dist", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      {names::parFefDistanceNear,
       service({"|en|FEF dist. near", kServiceWrite, real(), "9.3f", length_unit(), range_40m()})},
      {names::parFefDistanceFar,
       service({"|en|FEF dist. far", kServiceWrite, real(), "9.3f", length_unit(), range_40m()})},
      {names::parFefEdge, service({"|en|FEF edge", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      // Tank bottom detection and level speed.
      {names::parDishBottomDet, service({"|en|Tank Bottom Det.", kServiceWrite, enumerated(1, off_on())})},
      {names::parAmplLevelBottomDet,
       service({"|en|min. ampl. TBD", kServiceWrite, unsigned_int(1), "3.1u", kDecibels, byte_range()})},
      {names::parMinLevelBottomDet,
       service({"|en|max. level TBD", kServiceWrite, real(), "9.3f", length_unit(), range_40m()})},
      {names::parLevelSpeed, service({"|en|fill/drain speed", kReadOnly, real(), "9.3f", speed_unit()})},
      // HF module and antenna geometry.
      {names::parHfModul,
       service({"|en|HF module", kServiceWrite,
                enumerated(1, {{0, "|en|µP II.1"}, {1, "|en|µP II.2"}, {2, "|en|µP III.1"}, {3, "|en|µP III.2"}})})},
      {names::parZeroDistance,
       service({"|en|zero distance", kServiceWrite, real(), "8.3f", length_unit(), range_5m()})},
      {names::parCurrentMicroFactor, service({"|en|pres. micro fact", kReadOnly, real(), "9.5f"})},
      {names::parModuleFrequency, service({"|en|module frequency", kReadOnly, real(), "8.1f", "|en|MHz"})},
      {names::parTriggerFailCounter, service({"|en|trig. fail count", kReadOnly, unsigned_int(4)})},
      {names::parAntennaType,
       service({"|en|antenna type", kServiceWrite,
                enumerated(1, {{0, "|en|rod aerial"}, {1, "|en|horn aerial"}, {2, "|en|dish antenna"},
                               {3, "|en|planar antenna"}})})},
      {names::parInactiveLength,
       service({"|en|inactive length", kServiceWrite, real(), "9.3f", length_unit(), span_5m()})},
      {names::parTotalLength, service({"|en|total length", kServiceWrite, real(), "9.3f", length_unit(), span_5m()})},
      {names::parAbsMaxMessDist, service({"|en|max. meas. dist.", kReadOnly, real(), "9.3f"})},
      {names::parPositionOfReferencePulse, service({"|en|pos. ref. pulse", kReadOnly, real(), "8.3f", length_unit()})},
      {names::parAmplOfReferencePulse, service({"|en|ampl. ref. pulse", kReadOnly, signed_int(1), "4i", kDecibels})},
      // IC values and pipe diameter.
      {names::parDefaultIkValue,
       service({"|en|IC default value", kServiceWrite, signed_int(1), "4i", kNoUnit, limits(-127, 127)})},
      {names::parQualityCalculatedPipeDi, service({"|en|qual. calc. PD", kReadOnly, unsigned_int(2)})},
      {names::parCalculatedPipeDiameter, service({"|en|present PD", kReadOnly, real(), "8.3f", length_unit()})},
      {names::parAnalysePhaseState, service({"|en|anal.phase state", kReadOnly, enumerated(1, off_on())})},
      {names::parIKSaveBegin, service({"|en|IC save begin", kReadOnly, real(), "8.3f", length_unit()})},
      {names::parIKSaveEnd, service({"|en|IC save end", kReadOnly, real(), "8.3f", length_unit()})},
      {names::parIkState, service({"|en|IC state", kReadOnly, unsigned_int(1)})},
      {names::parCurrentIkValue, service({"|en|IC pres. value", kReadOnly, signed_int(1), {}, length_unit()})},
      {names::parUsedIkValue, service({"|en|IC used value", kReadOnly, signed_int(1), {}, length_unit()})},
      {names::parDistOfFineEnvelope, service({"|en|fine env. varia.", kReadOnly, real(), "8.3f"})},
      // Gain.
      {names::parAutomaticGainStatic, service({"|en|aut. base gain", kServiceWrite, enumerated(1, off_on())})},
      {names::parGainValueManual,
       service({"|en|base gain val.", kServiceWrite, unsigned_int(1), "1.1u", kNoUnit, limits(1, 4)})},
      {names::parAutomaticGainVariable, service({"|en|automatic gain", kServiceWrite, enumerated(1, off_on())})},
      {names::parStartDistGainVariable,
       service({"|en|near dist. gain", kServiceWrite, real(), "9.3f", length_unit(), range_40m()})},
      {names::parEndDistGainVariable,
       service({"|en|far dist. gain", kServiceWrite, real(), "9.3f", length_unit(), range_40m()})},
      {names::parTVGStart, service({"|en|distance gain", kReadOnly, real(), "8.3f", length_unit()})},
      {names::parCurrentGainValueStatic, service({"|en|pres. gain value", kReadOnly, real(), "6.3f"})},
      // Plausibility function.
      {names::parPlausibilityFunction, service({"|en|Plausib.Function", kServiceWrite, enumerated(1, off_on())})},
      {names::parMaxDeltaPlausibilityFu,
       service({"|en|PF maximum delta", kServiceWrite, real(), "8.3f", length_unit(), range_5m()})},
      {names::parUpperAreaPlausibilityFu,
       service({"|en|PF upper area", kServiceWrite, real(), "8.3f", length_unit(), range_5m()})},
      // Versions and electronics.
      {names::parDisplayVersion, service({"|en|display version", kReadOnly, text(32)})},
      {names::parCalculatedCycleTime, service({"|en|calc. cycle time", kReadOnly, unsigned_int(2), {}, "|en|ms"})},
      {names::parElectronicTemperature, service({"|en|temp. of electr.", kReadOnly, real(), "5.1f", "|en|°C"})},
      {names::parSwVersion, service({"|en|sw. vers. appl.", kReadOnly, unsigned_int(2)})},
      {names::parParamVersion, service({"|en|para. vers. appl", kReadOnly, unsigned_int(2)})},
      // Current output adjustment and debug access.
      {names::parDAAdjust4mA,
       service({"|en|D/A adjust 4mA", kServiceWrite, unsigned_int(2), "5.1u", kNoUnit, limits(0, 65535)})},
      {names::parDAAdjust20mA,
       service({"|en|D/A adjust 20mA", kServiceWrite, unsigned_int(2), "5.1u", kNoUnit, limits(0, 65535)})},
      {names::parDaaIndex1,
       service({"|en|debug index 1", Rule::kDebugIndex, unsigned_int(1), "3.1u", kNoUnit, byte_range()})},
      {names::parDaaIndex2,
       service({"|en|debug index 2", Rule::kDebugIndex, unsigned_int(1), "3.1u", kNoUnit, byte_range()})},
      {names::parDaaRdWrValue,
       service({"|en|debug value", Rule::kDebugValue, real(), "10.1f", kNoUnit, limits(-10000000.0, 10000000.0)})},
      // Algorithm state.
      {names::parErrorStateOfAlgorithm, service({"|en|err. state alg.", kReadOnly, unsigned_int(4)})},
      {names::parStateOfAlgorithm, service({"|en|state algorithm", kReadOnly, unsigned_int(4)})},
      {names::parMeasuredFailCounter, service({"|en|HW fail counter", kReadOnly, unsigned_int(4)})},
  };
  // Lives until the program exits, so the returned reference stays valid for any caller.
  return entries;
}

}  // namespace ddc::variables
