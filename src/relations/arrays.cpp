#include "relations/arrays.h"

#include <algorithm>
#include <utility>

#include "variables/catalogue.h"
#include "variables/hart_texts.h"

namespace ddc::relations {

namespace {

using host::kCollectionKind;

struct IndexedParameter {
  std::int32_t index;
  std::string_view parameter;
};

// The device's parameter index, in the order the description appends it.
const std::vector<IndexedParameter>& ParameterIndex() {
  static const std::vector<IndexedParameter> index = {
      {59, "parMeasuredValue"},
      {36, "parTankShape"},
      {202, "parDielectricConstant"},
      {203, "parProcessCondition"},
      {45, "parEmptyCalibration"},
      {62, "parFullCalibration"},
      {83, "parTubeDiameter"},
      {34, "parOutputOnAlarm"},
      {52, "parOutputAtError"},
      {107, "parReactionLostEcho"},
      {122, "parRampInPercentPerMin"},
      {53, "parDelayTimeOnLostEcho"},
      {109, "parLevelWithinSafetyDist"},
      {88, "parInSafetyDistance"},
      {68, "parAcknowledgeAlarm"},
      {46, "parOperationMode"},
      {69, "parTankGauging"},
      {70, "parAutoCorrection"},
      {71, "parPipeDiameterCorrection"},
      {72, "parDipTableMode"},
      {86, "parMeasuredDistanceKRX"},
      {97, "parDipValue"},
      {73, "parDipTableHandling"},
      {84, "parDipTableState"},
      {369, "parFreeDipTablePoints"},
      {126, "parLevelUllageMode"},
      {55, "parLinearisation"},
      {26, "parCustomerUnit"},
      {61, "parTableNumber"},
      {58, "parInputLevelManual"},
      {57, "parInputLevelHalfAuto"},
      {60, "parInputVolume"},
      {56, "parMaxVolume"},
      {121, "parCylinderVessel"},
      {244, "parCheckDistance"},
      {82, "parSuppressionDistance"},
      {110, "parStartMappingRecord"},
      {245, "parPresMapRange"},
      {246, "parCustTankMap"},
      {38, "parEchoQuality"},
      {98, "parOffsetOfMeasuredDist"},
      {42, "parOutputDamping"},
      {47, "parBlockingDistance"},
      {13, "parCommAddress"},
      {14, "parPreambles"},
      {123, "parThresholdMainValue"},
      {206, "parFixedCurrentOutput"},
      {207, "parFixedCurrentValue"},
      {33, "parSimulation"},
      {66, "parSimulationValueLevel"},
      {67, "parSimulationValueVolume"},
      {37, "parSimulationValueCurrent"},
      {54, "parCurrentOutput"},
      {118, "parLanguage"},
      {117, "parBackToHome"},
      {108, "parFormatDisplay_ft"},
      {114, "parNoOfDecimals"},
      {43, "parSeparationCharacter"},
      {127, "parCurrentAmplitude"},
      {211, "parAmplitudeOverSupp"},
      {205, "parAmplitudeOverFAC"},
      {134, "parUnfilteredDistance"},
      {90, "parCalcEdgeParameter"},
      {135, "parCurrentFirstEchoFactor"},
      {247, "parDeviceName"},
      {193, "parOrderCode"},
      {91, "parMamFilterLength"},
      {92, "parMamFilterBorder"},
      {146, "parLowPassFilter"},
      {95, "parHystereseWidth"},
      {153, "parEchoLostRampUp"},
      {154, "parEchoLostRampDown"},
      {155, "parUnfilteredDistanceRaw"},
      {156, "parUnfilteredDistanceFine"},
      {157, "parUnfilteredDistancePhase"},
      {94, "parHKStatistik"},
      {96, "parFilterBreite"},
      {189, "parNumberOfEnvelopeAverage"},
      {101, "parAverage"},
      {87, "parEnvelopeEnergy"},
      {136, "parMappingAdder"},
      {138, "parMappingWidth"},
      {162, "parMappingAverage"},
      {102, "parFactoryTdt"},
      {140, "parFacAdder"},
      {139, "parFACWidth"},
      {366, "parRangeFactoryMap"},
      {142, "parFactoryMappingValid"},
      {143, "parCustomerMappingValid"},
      {187, "parEdgeDetectionMode"},
      {145, "parEdgeParameter"},
      {148, "parFirstEchoFactor"},
      {171, "parFefThreshold"},
      {172, "parFefNearFactor"},
      {173, "parFefDistanceNear"},
      {174, "parFefDistanceFar"},
      {175, "parFefEdge"},
      {150, "parDishBottomDet"},
      {152, "parAmplLevelBottomDet"},
      {176, "parMinLevelBottomDet"},
      {177, "parLevelSpeed"},
      {40, "parHfModul"},
      {160, "parZeroDistance"},
      {179, "parCurrentMicroFactor"},
      {141, "parModuleFrequency"},
      {163, "parTriggerFailCounter"},
      {165, "parAntennaType"},
      {166, "parInactiveLength"},
      {167, "parTotalLength"},
      {85, "parAbsMaxMessDist"},
      {158, "parPositionOfReferencePulse"},
      {159, "parAmplOfReferencePulse"},
      {178, "parDefaultIkValue"},
      {185, "parQualityCalculatedPipeDi"},
      {184, "parCalculatedPipeDiameter"},
      {180, "parAnalysePhaseState"},
      {367, "parIKSaveBegin"},
      {368, "parIKSaveEnd"},
      {129, "parIkState"},
      {131, "parCurrentIkValue"},
      {79, "parUsedIkValue"},
      {191, "parDistOfFineEnvelope"},
      {182, "parAutomaticGainStatic"},
      {183, "parGainValueManual"},
      {190, "parAutomaticGainVariable"},
      {144, "parStartDistGainVariable"},
      {147, "parEndDistGainVariable"},
      {370, "parTVGStart"},
      {128, "parCurrentGainValueStatic"},
      {197, "parPlausibilityFunction"},
      {199, "parMaxDeltaPlausibilityFu"},
      {200, "parUpperAreaPlausibilityFu"},
      {78, "parDisplayVersion"},
      {186, "parCalculatedCycleTime"},
      {188, "parElectronicTemperature"},
      {181, "parSwVersion"},
      {204, "parParamVersion"},
      {63, "parDAAdjust4mA"},
      {120, "parDAAdjust20mA"},
      {64, "parDaaIndex1"},
      {65, "parDaaIndex2"},
      {80, "parDaaRdWrValue"},
      {132, "parErrorStateOfAlgorithm"},
      {133, "parStateOfAlgorithm"},
      {151, "parMeasuredFailCounter"},
      {2, "parActualError"},
      {3, "parLastError"},
      {111, "parClearLastError"},
      {35, "parReset"},
      {0, "parOperationCode"},
      {44, "parMeasuredDistance"},
      {48, "parMeasuredLevel"},
      {250, "parApplicationParameter"},
      {41, "parCustodyMode"},
      {371, "parTagNumber"},
      {81, "parProtSoftVersionString"},
      {112, "parSoftCostodyVersion"},
      {192, "parSerialNumber"},
      {25, "parDistanceUnit"},
      {130, "parDownloadMode"},
  };
  return index;
}

// Indices that carry a unit but no parameter, each with the index it follows.
struct UnitOnlyIndex {
  std::int32_t index;
  std::int32_t after;
};
const std::vector<UnitOnlyIndex>& UnitOnlyIndices() {
  static const std::vector<UnitOnlyIndex> indices = {{39, 121}, {105, 43}};
  return indices;
}

// The unit variable of the parameters at these indices; every other index has none.
struct UnitClass {
  std::string_view unit;
  std::vector<std::int32_t> indices;
};
const std::vector<UnitClass>& UnitClasses() {
  static const std::vector<UnitClass> classes = {
      {"parDistanceUnit",
       {44,  45,  47,  48,  57,  58,  60,  62,  66,  79,  82,  83,  85,  86,  95,  97,  98,  109, 121, 131, 144, 147,
        153, 154, 155, 156, 157, 158, 160, 166, 167, 173, 174, 176, 177, 184, 199, 200, 245, 366, 367, 368, 370}},
      {"parCustomerUnit", {56, 59, 67}},
      {"parCurrentOutput", {54}},  // the current output is its own unit
  };
  return classes;
}
constexpr std::string_view kNoUnit = "nul_unit";

std::string_view UnitOf(std::int32_t index) {
  for (const auto& unit_class : UnitClasses())
    if (std::ranges::find(unit_class.indices, index) != unit_class.indices.end()) return unit_class.unit;
  return kNoUnit;
}

std::vector<Element> ParameterElements() {
  std::vector<Element> out;
  for (const auto& [index, parameter] : ParameterIndex()) out.push_back({index, parameter});
  return out;
}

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
  const auto& points = variables::LinEditorVariables();
  const auto count = points.size() / 2;
  std::vector<Element> out;
  for (std::size_t n = 0; n < count; ++n)
    out.push_back({first_index + static_cast<std::int32_t>(n), points[half * count + n].name});
  return out;
}
constexpr std::size_t kLevels = 0;
constexpr std::size_t kVolumes = 1;
constexpr std::int32_t kPointNumber = 0;
constexpr std::int32_t kDevicePosition = 212;  // where the device keeps point 0 of the table

constexpr std::string_view kPrimaryVariableHelp =
    "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under normal "
    "operating modes.";

}  // namespace

const std::vector<ArrayEntry>& ArrayCatalogue() {
  static const std::vector<ArrayEntry> entries = {
      {"hart_var", {std::nullopt, {{1, "device_id", host::kVariableKind, variables::kDeviceIdText}}}},
      {"variable_array_val", {"VARIABLE_ARRAY_VALUE", ParameterElements()}},
      {"variable_array_unit", {"VARIABLE_ARRAY_UNIT", UnitElements()}},
      {"format_table", {"FORMAT_TABLE", {{0, "format"}, {88, "format"}, {89, "format"}}}},
      {"dynamic_variables",
       {std::nullopt,
        {{1, "var_collection_level_1", kCollectionKind, "PV|fr|VP|de|PV|kt|.b.PV.e.", kPrimaryVariableHelp}}}},
      {"XValue_00_00", {std::nullopt, PointElements(kLevels, kPointNumber)}},
      {"XValue_00_00_com", {std::nullopt, PointElements(kLevels, kDevicePosition)}},
      {"YValue_00_00", {std::nullopt, PointElements(kVolumes, kPointNumber)}},
      {"YValue_00_00_com", {std::nullopt, PointElements(kVolumes, kDevicePosition)}},
  };
  return entries;
}

}  // namespace ddc::relations
