/*
 * Builds the element lists of the item arrays that ArrayCatalogue registers, using fixed tables
 * kept in this file. One ordered table maps device indices to parameter variables. The value array
 * copies that table as it is. The unit array walks the same table and asks UnitOf for each index's
 * unit variable, inserting two unit-only indices right behind their neighbours. The table-point
 * arrays are cut from the linearisation editor's variables. Every table is a function-local
 * static, built on its first call and returned by const reference, so the first call of
 * ArrayCatalogue also builds every table it draws on.
 */
#include "relations/arrays.h"

#include <algorithm>
#include <utility>

#include "ddc/device_layout.h"
#include "ddc/item_names.h"
#include "variables/catalogue.h"
#include "variables/hart_texts.h"

namespace ddc::relations {

namespace {

using host::kCollectionKind;

// Pairs a device index with the parameter variable that ParameterElements places at that index.
struct IndexedParameter {
  std::int32_t index;
  std::string_view parameter;
};

// The device's parameter index, in the order the description appends it.
const std::vector<IndexedParameter>& ParameterIndex() {
  // The indices are not sorted, and their order matters. ParameterElements and UnitElements both
  // walk this table, so the value and unit arrays list the same indices in the same sequence.
  // UnitOnlyIndices also places its extra elements by matching indices found here.
  static const std::vector<IndexedParameter> index = {
      {59, names::parMeasuredValue},
      {36, names::parTankShape},
      {202, names::parDielectricConstant},
      {203, names::parProcessCondition},
      {45, names::parEmptyCalibration},
      {62, names::parFullCalibration},
      {83, names::parTubeDiameter},
      {34, names::parOutputOnAlarm},
      {52, names::parOutputAtError},
      {107, names::parReactionLostEcho},
      {122, names::parRampInPercentPerMin},
      {53, names::parDelayTimeOnLostEcho},
      {109, names::parLevelWithinSafetyDist},
      {88, names::parInSafetyDistance},
      {68, names::parAcknowledgeAlarm},
      {46, names::parOperationMode},
      {69, names::parTankGauging},
      {70, names::parAutoCorrection},
      {71, names::parPipeDiameterCorrection},
      {72, names::parDipTableMode},
      {device::kMeasuredDistanceKrxIndex, names::parMeasuredDistanceKRX},
      {97, names::parDipValue},
      {73, names::parDipTableHandling},
      {84, names::parDipTableState},
      {369, names::parFreeDipTablePoints},
      {device::kLevelUllageModeIndex, names::parLevelUllageMode},
      {device::kLinearisationIndex, names::parLinearisation},
      {device::kCustomerUnitIndex, names::parCustomerUnit},
      {61, names::parTableNumber},
      {58, names::parInputLevelManual},
      {57, names::parInputLevelHalfAuto},
      {60, names::parInputVolume},
      {56, names::parMaxVolume},
      {121, names::parCylinderVessel},
      {244, names::parCheckDistance},
      {82, names::parSuppressionDistance},
      {110, names::parStartMappingRecord},
      {245, names::parPresMapRange},
      {246, names::parCustTankMap},
      {38, names::parEchoQuality},
      {98, names::parOffsetOfMeasuredDist},
      {42, names::parOutputDamping},
      {47, names::parBlockingDistance},
      {13, names::parCommAddress},
      {14, names::parPreambles},
      {123, names::parThresholdMainValue},
      {206, names::parFixedCurrentOutput},
      {207, names::parFixedCurrentValue},
      {33, names::parSimulation},
      {66, names::parSimulationValueLevel},
      {67, names::parSimulationValueVolume},
      {37, names::parSimulationValueCurrent},
      {54, names::parCurrentOutput},
      {118, names::parLanguage},
      {117, names::parBackToHome},
      {108, names::parFormatDisplay_ft},
      {114, names::parNoOfDecimals},
      {43, names::parSeparationCharacter},
      {127, names::parCurrentAmplitude},
      {211, names::parAmplitudeOverSupp},
      {205, names::parAmplitudeOverFAC},
      {134, names::parUnfilteredDistance},
      {90, names::parCalcEdgeParameter},
      {135, names::parCurrentFirstEchoFactor},
      {247, names::parDeviceName},
      {193, names::parOrderCode},
      {91, names::parMamFilterLength},
      {92, names::parMamFilterBorder},
      {146, names::parLowPassFilter},
      {95, names::parHystereseWidth},
      {153, names::parEchoLostRampUp},
      {154, names::parEchoLostRampDown},
      {155, names::parUnfilteredDistanceRaw},
      {156, names::parUnfilteredDistanceFine},
      {157, names::parUnfilteredDistancePhase},
      {94, names::parHKStatistik},
      {96, names::parFilterBreite},
      {189, names::parNumberOfEnvelopeAverage},
      {101, names::parAverage},
      {87, names::parEnvelopeEnergy},
      {136, names::parMappingAdder},
      {138, names::parMappingWidth},
      {162, names::parMappingAverage},
      {102, names::parFactoryTdt},
      {140, names::parFacAdder},
      {139, names::parFACWidth},
      {366, names::parRangeFactoryMap},
      {142, names::parFactoryMappingValid},
      {143, names::parCustomerMappingValid},
      {187, names::parEdgeDetectionMode},
      {145, names::parEdgeParameter},
      {148, names::parFirstEchoFactor},
      {171, names::parFefThreshold},
      {172, names::parFefNearFactor},
      {173, names::parFefDistanceNear},
      {174, names::parFefDistanceFar},
      {175, names::parFefEdge},
      {150, names::parDishBottomDet},
      {152, names::parAmplLevelBottomDet},
      {176, names::parMinLevelBottomDet},
      {177, names::parLevelSpeed},
      {40, names::parHfModul},
      {160, names::parZeroDistance},
      {179, names::parCurrentMicroFactor},
      {141, names::parModuleFrequency},
      {163, names::parTriggerFailCounter},
      {165, names::parAntennaType},
      {166, names::parInactiveLength},
      {167, names::parTotalLength},
      {85, names::parAbsMaxMessDist},
      {158, names::parPositionOfReferencePulse},
      {159, names::parAmplOfReferencePulse},
      {178, names::parDefaultIkValue},
      {185, names::parQualityCalculatedPipeDi},
      {184, names::parCalculatedPipeDiameter},
      {180, names::parAnalysePhaseState},
      {367, names::parIKSaveBegin},
      {368, names::parIKSaveEnd},
      {129, names::parIkState},
      {131, names::parCurrentIkValue},
      {79, names::parUsedIkValue},
      {191, names::parDistOfFineEnvelope},
      {182, names::parAutomaticGainStatic},
      {183, names::parGainValueManual},
      {190, names::parAutomaticGainVariable},
      {144, names::parStartDistGainVariable},
      {147, names::parEndDistGainVariable},
      {370, names::parTVGStart},
      {128, names::parCurrentGainValueStatic},
      {197, names::parPlausibilityFunction},
      {199, names::parMaxDeltaPlausibilityFu},
      {200, names::parUpperAreaPlausibilityFu},
      {78, names::parDisplayVersion},
      {186, names::parCalculatedCycleTime},
      {188, names::parElectronicTemperature},
      {181, names::parSwVersion},
      {204, names::parParamVersion},
      {63, names::parDAAdjust4mA},
      {120, names::parDAAdjust20mA},
      {64, names::parDaaIndex1},
      {65, names::parDaaIndex2},
      {80, names::parDaaRdWrValue},
      {132, names::parErrorStateOfAlgorithm},
      {133, names::parStateOfAlgorithm},
      {151, names::parMeasuredFailCounter},
      {device::kActualErrorIndex, names::parActualError},
      {3, names::parLastError},
      {111, names::parClearLastError},
      {device::kResetIndex, names::parReset},
      {device::kOperationCodeIndex, names::parOperationCode},
      {44, names::parMeasuredDistance},
      {48, names::parMeasuredLevel},
      {250, names::parApplicationParameter},
      {41, names::parCustodyMode},
      {371, names::parTagNumber},
      {81, names::parProtSoftVersionString},
      {112, names::parSoftCostodyVersion},
      {192, names::parSerialNumber},
      {device::kDistanceUnitIndex, names::parDistanceUnit},
      {130, names::parDownloadMode},
  };
  return index;
}

// Indices that carry a unit but no parameter, each with the index it follows.
struct UnitOnlyIndex {
  std::int32_t index;
  // The parameter index after which this element goes in the unit array. If no ParameterIndex
  // entry has this index, the element is never appended.
  std::int32_t after;
};
const std::vector<UnitOnlyIndex>& UnitOnlyIndices() {
  // Neither 39 nor 105 appears in any UnitClasses list, so both get nul_unit, and the unit array
  // ends up two elements longer than the value array.
  static const std::vector<UnitOnlyIndex> indices = {{39, 121}, {105, 43}};
  return indices;
}

// The unit variable of the parameters at these indices; every other index has none.
struct UnitClass {
  std::string_view unit;
  // UnitOf searches these lists class by class and stops at the first match, so an index listed
  // under two classes would get the first class's unit.
  std::vector<std::int32_t> indices;
};
const std::vector<UnitClass>& UnitClasses() {
  static const std::vector<UnitClass> classes = {
      {names::parDistanceUnit,
       {44,  45,  47,  48,  57,  58,  60,  62,  66,  79,  82,  83,  85,  86,  95,  97,  98,  109, 121, 131, 144, 147,
        153, 154, 155, 156, 157, 158, 160, 166, 167, 173, 174, 176, 177, 184, 199, 200, 245, 366, 367, 368, 370}},
      {names::parCustomerUnit, {56, 59, 67}},
      {names::parCurrentOutput, {54}},  // the current output is its own unit
  };
  return classes;
}

// Searches the classes in order. For example, 59 is found in the customer-unit list and yields
// parCustomerUnit, 54 yields parCurrentOutput, and 13, which is in no list, falls through to
// nul_unit.
std::string_view UnitOf(std::int32_t index) {
  for (const auto& unit_class : UnitClasses())
    if (std::ranges::find(unit_class.indices, index) != unit_class.indices.end()) return unit_class.unit;
  return names::nul_unit;
}

// Produces one element per ParameterIndex entry, with the same index and order, the default
// variable kind, and empty description and help.
std::vector<Element> ParameterElements() {
  std::vector<Element> out;
  for (const auto& [index, parameter] : ParameterIndex()) out.push_back({index, parameter});
  return out;
}

// Builds the unit array in step with ParameterIndex. Each parameter index gets an element naming
// its unit variable, and any unit-only index whose `after` matches is appended directly behind it,
// before the next parameter. For example, reaching 121 appends {121, parDistanceUnit} and then
// {39, nul_unit}; reaching 43 appends {43, nul_unit} and then {105, nul_unit}.
std::vector<Element> UnitElements() {
  std::vector<Element> out;
  auto append = [&](std::int32_t index) { out.push_back({index, UnitOf(index)}); };
  for (const auto& entry : ParameterIndex()) {
    append(entry.index);
    for (const auto& extra : UnitOnlyIndices())
      if (extra.after == entry.index) append(extra.index);
  }
  return out;
}

// One element per table point, addressed from `first_index` on. The editor's point variables
// are all manual levels, then all volumes: `half` 0 picks the levels, 1 the volumes.
std::vector<Element> PointElements(std::size_t half, std::int32_t first_index) {
  // The editor's variables are split into two equal halves by position, and each element names one
  // editor variable by its name.
  const auto& points = variables::LinEditorVariables();
  // This is integer division, so an odd-sized list leaves its last variable out, and an empty list
  // yields an empty array.
  const auto count = points.size() / 2;
  std::vector<Element> out;
  for (std::size_t n = 0; n < count; ++n)
    out.push_back({first_index + static_cast<std::int32_t>(n), points[half * count + n].name});
  return out;
}
constexpr std::size_t kLevels = 0;
constexpr std::size_t kVolumes = 1;
// The starting index of the XValue_00_00 and YValue_00_00 arrays. Their _com twins name the same
// points but start at device::kFirstTablePosition.
constexpr std::int32_t kPointNumber = 0;

// Help text for the single element of the dynamic_variables array; every other array element has
// empty help.
constexpr std::string_view kPrimaryVariableHelp =
    "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under normal "
    "operating modes.";

}  // namespace

// The list is built once, on the first call, and its order is the registration order. An entry
// with a nullopt label leaves the host object's label untouched when it is built.
const std::vector<ArrayEntry>& ArrayCatalogue() {
  // hart_var and dynamic_variables each hold one element at index 1. The dynamic_variables element
  // points at var_collection_level_1, a collection defined in CollectionCatalogue, so it carries
  // kCollectionKind. FORMAT_TABLE maps indices 0, 88 and 89 to the same format variable.
  static const std::vector<ArrayEntry> entries = {
      {names::hart_var, {std::nullopt, {{1, names::device_id, host::kVariableKind, variables::kDeviceIdText}}}},
      {names::variable_array_val, {"VARIABLE_ARRAY_VALUE", ParameterElements()}},
      {names::variable_array_unit, {"VARIABLE_ARRAY_UNIT", UnitElements()}},
      {names::format_table, {"FORMAT_TABLE", {{0, names::format}, {88, names::format}, {89, names::format}}}},
      {names::dynamic_variables,
       {std::nullopt,
        {{1, names::var_collection_level_1, kCollectionKind, "PV|fr|VP|de|PV|kt|.b.PV.e.", kPrimaryVariableHelp}}}},
      {names::XValue_00_00, {std::nullopt, PointElements(kLevels, kPointNumber)}},
      {names::XValue_00_00_com, {std::nullopt, PointElements(kLevels, device::kFirstTablePosition)}},
      {names::YValue_00_00, {std::nullopt, PointElements(kVolumes, kPointNumber)}},
      {names::YValue_00_00_com, {std::nullopt, PointElements(kVolumes, device::kFirstTablePosition)}},
  };
  return entries;
}

}  // namespace ddc::relations
