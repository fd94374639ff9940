#include "relations/relations.h"

namespace ddc::relations {

namespace {

Names Joined(Names head, const Names& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

const std::vector<RelationEntry>& RelationCatalogue() {
  static const std::vector<RelationEntry> entries = [] {
    // Each of these is both a unit relation's items and a refresh relation's list.
    const Names in_customer_unit = {"parMeasuredValue", "parInputVolume", "parMaxVolume", "parSimulationValueVolume"};
    const Names in_distance_unit = {
        "parEmptyCalibration", "parFullCalibration", "parLevelWithinSafetyDist", "parMeasuredDistanceKRX",
        "parDipValue", "parInputLevelHalfAuto", "parInputLevelManual", "parCylinderVessel", "parSuppressionDistance",
        "parPresMapRange", "parOffsetOfMeasuredDist", "parBlockingDistance", "parSimulationValueLevel",
        "parMeasuredDistance", "parMeasuredLevel", "parRangeFactoryMap", "parAbsMaxMessDist"};
    // Every setting a reset returns to its default.
    const Names restored_by_reset = {
        "parOperationCode", "parTankShape", "parDielectricConstant", "parProcessCondition", "parEmptyCalibration",
        "parFullCalibration", "parTubeDiameter", "parOutputOnAlarm", "parOutputAtError", "parReactionLostEcho",
        "parRampInPercentPerMin", "parDelayTimeOnLostEcho", "parLevelWithinSafetyDist", "parInSafetyDistance",
        "parOperationMode", "parAutoCorrection", "parPipeDiameterCorrection", "parDipTableMode",
        "parMeasuredDistanceKRX", "parDipValue", "parLevelUllageMode", "parLinearisation", "parCustomerUnit",
        "parTableNumber", "parInputLevelManual", "parInputVolume", "parMaxVolume", "parCylinderVessel",
        "parCheckDistance", "parSuppressionDistance", "parStartMappingRecord", "parPresMapRange", "parCustTankMap",
        "parOffsetOfMeasuredDist", "parOutputDamping", "parThresholdMainValue", "parFixedCurrentOutput",
        "parFixedCurrentValue", "parLanguage", "parBackToHome", "parFormatDisplay_ft", "parNoOfDecimals",
        "parSeparationCharacter", "parApplicationParameter", "parTagNumber", "parDistanceUnit", "parMamFilterLength",
        "parMamFilterBorder", "parLowPassFilter", "parHystereseWidth", "parEchoLostRampUp", "parEchoLostRampDown",
        "parHKStatistik", "parFilterBreite", "parNumberOfEnvelopeAverage", "parAverage", "parMappingAdder",
        "parMappingWidth", "parMappingAverage", "parFactoryTdt", "parFacAdder", "parFACWidth", "parRangeFactoryMap",
        "parEdgeDetectionMode", "parEdgeParameter", "parFirstEchoFactor", "parFefThreshold", "parFefNearFactor",
        "parFefDistanceNear", "parFefDistanceFar", "parFefEdge", "parDishBottomDet", "parAmplLevelBottomDet",
        "parMinLevelBottomDet", "parDefaultIkValue", "parAutomaticGainStatic", "parGainValueManual",
        "parAutomaticGainVariable", "parStartDistGainVariable", "parEndDistGainVariable", "parPlausibilityFunction",
        "parMaxDeltaPlausibilityFu", "parUpperAreaPlausibilityFu"};

    // name, then {unit variable, items} or {triggers, refresh items}
    return std::vector<RelationEntry>{
        {"parCustomerUnit_relation", UnitRelation{"parCustomerUnit", in_customer_unit}},
        {"parDistanceUnit_relation", UnitRelation{"parDistanceUnit", in_distance_unit}},
        {"parOperationMode_refresh", RefreshRelation{{"parOperationMode"},
           {"parOperationCode", "parOutputOnAlarm", "parMamFilterBorder", "parMamFilterLength", "parOutputDamping",
            "parReactionLostEcho", "parLevelWithinSafetyDist", "parFirstEchoFactor", "parDelayTimeOnLostEcho",
            "parInSafetyDistance", "parHKStatistik", "parFefNearFactor", "parFefDistanceNear", "parFefDistanceFar",
            "parEchoLostRampUp", "parEchoLostRampDown", "parHystereseWidth", "parFacAdder",
            "parApplicationParameter"}}},
        {"parLevelUllageMode_refresh", RefreshRelation{{"parLevelUllageMode"},
           {"parLinearisation", "parCustomerUnit", "parInputLevelManual", "parInputVolume", "parMaxVolume",
            "parCylinderVessel", "parTableNumber"}}},
        {"parLinearisation_refresh", RefreshRelation{{"parLinearisation"},
           {"parCylinderVessel", "parMaxVolume", "parInputVolume", "parInputLevelManual", "parTableNumber",
            "parCustomerUnit"}}},
        {"parClearLastError_refresh", RefreshRelation{{"parClearLastError"}, {"parLastError"}}},
        {"parReset_refresh", RefreshRelation{{"parReset"}, restored_by_reset}},
        {"parTableNumber_refresh", RefreshRelation{{"parTableNumber"},
           {"parInputLevelManual", "parInputLevelHalfAuto", "parInputVolume"}}},
        {"parDaaRdWrValue_refresh", RefreshRelation{{"parDaaIndex1", "parDaaIndex2"}, {"parDaaRdWrValue"}}},
        {"parCheckDistance_refresh", RefreshRelation{{"parCheckDistance"},
           {"parSuppressionDistance", "parStartMappingRecord"}}},
        {"parSimulation_refresh", RefreshRelation{{"parSimulation"},
           {"parSimulationValueLevel", "parSimulationValueVolume", "parSimulationValueCurrent"}}},
        {"parFreeDipTablePoints_refresh", RefreshRelation{{"parFreeDipTablePoints"},
           {"parDipTableHandling", "parDipTableMode", "parDipValue"}}},
        {"parStartMappingRecord_refresh", RefreshRelation{{"parStartMappingRecord"},
           {"parSuppressionDistance", "parPresMapRange", "parCustTankMap", "parRangeFactoryMap",
            "parStartMappingRecord", "parCheckDistance"}}},
        {"parCustTankMap_refresh", RefreshRelation{{"parCustTankMap"}, {"parPresMapRange", "parCustTankMap"}}},
        {"parCustomerUnit_refresh", RefreshRelation{{"parCustomerUnit"}, in_customer_unit}},
        {"parDistanceUnit_refresh",
         RefreshRelation{{"parDistanceUnit"}, Joined({"parCustomerUnit"}, in_distance_unit)}},
    };
  }();
  return entries;
}

}  // namespace ddc::relations
