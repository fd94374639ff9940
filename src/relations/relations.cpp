/*
 * Assembles the relations the host registers. Two unit relations tie variables to the unit
 * variable they are shown in, and refresh relations list the variables to read again when a
 * trigger changes. The lists are built once, inside a lambda run on the first call, so named lists
 * can be shared between entries. in_customer_unit serves both as the customer-unit relation's
 * items and as that unit's refresh list; in_distance_unit plays the same two roles for the
 * distance unit.
 */
#include "relations/relations.h"

#include "ddc/item_names.h"

namespace ddc::relations {

namespace {

// Takes head by value, so the caller's list is left unchanged. For example,
// Joined({parCustomerUnit}, in_distance_unit) gives 18 names: parCustomerUnit first, then the 17
// distance-unit names in their order.
Names Joined(Names head, const Names& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

// Entry order is registration order, with the unit relations first. Each definition is written as
// UnitRelation{...} or RefreshRelation{...} so the initialiser selects its variant alternative.
// parStartMappingRecord and parCustTankMap each appear in their own refresh list, so the trigger
// itself is read again as well. parDaaRdWrValue_refresh has two triggers, and a change to either
// one rereads parDaaRdWrValue. The reset refresh rereads the whole restored_by_reset list.
const std::vector<RelationEntry>& RelationCatalogue() {
  // The immediately invoked lambda keeps the shared lists local to construction. Its returned
  // vector initialises the static, and the local lists go away afterwards.
  static const std::vector<RelationEntry> entries = [] {
    // Each of these is both a unit relation's items and a refresh relation's list.
    const Names in_customer_unit = {names::parMeasuredValue, names::parInputVolume, names::parMaxVolume,
                                    names::parSimulationValueVolume};
    // These 17 variables are the distance-unit relation's items. The distance-unit refresh rereads
    // them too, with parCustomerUnit added in front.
    const Names in_distance_unit = {
        names::parEmptyCalibration, names::parFullCalibration, names::parLevelWithinSafetyDist,
        names::parMeasuredDistanceKRX, names::parDipValue, names::parInputLevelHalfAuto, names::parInputLevelManual,
        names::parCylinderVessel, names::parSuppressionDistance, names::parPresMapRange, names::parOffsetOfMeasuredDist,
        names::parBlockingDistance, names::parSimulationValueLevel, names::parMeasuredDistance, names::parMeasuredLevel,
        names::parRangeFactoryMap, names::parAbsMaxMessDist};
    // Every setting a reset returns to its default.
    const Names restored_by_reset = {
        names::parOperationCode, names::parTankShape, names::parDielectricConstant, names::parProcessCondition,
        names::parEmptyCalibration, names::parFullCalibration, names::parTubeDiameter, names::parOutputOnAlarm,
        names::parOutputAtError, names::parReactionLostEcho, names::parRampInPercentPerMin,
        names::parDelayTimeOnLostEcho, names::parLevelWithinSafetyDist, names::parInSafetyDistance,
        names::parOperationMode, names::parAutoCorrection, names::parPipeDiameterCorrection, names::parDipTableMode,
        names::parMeasuredDistanceKRX, names::parDipValue, names::parLevelUllageMode, names::parLinearisation,
        names::parCustomerUnit, names::parTableNumber, names::parInputLevelManual, names::parInputVolume,
        names::parMaxVolume, names::parCylinderVessel, names::parCheckDistance, names::parSuppressionDistance,
        names::parStartMappingRecord, names::parPresMapRange, names::parCustTankMap, names::parOffsetOfMeasuredDist,
        names::parOutputDamping, names::parThresholdMainValue, names::parFixedCurrentOutput,
        names::parFixedCurrentValue, names::parLanguage, names::parBackToHome, names::parFormatDisplay_ft,
        names::parNoOfDecimals, names::parSeparationCharacter, names::parApplicationParameter, names::parTagNumber,
        names::parDistanceUnit, names::parMamFilterLength, names::parMamFilterBorder, names::parLowPassFilter,
        names::parHystereseWidth, names::parEchoLostRampUp, names::parEchoLostRampDown, names::parHKStatistik,
        names::parFilterBreite, names::parNumberOfEnvelopeAverage, names::parAverage, names::parMappingAdder,
        names::parMappingWidth, names::parMappingAverage, names::parFactoryTdt, names::parFacAdder, names::parFACWidth,
        names::parRangeFactoryMap, names::parEdgeDetectionMode, names::parEdgeParameter, names::parFirstEchoFactor,
        names::parFefThreshold, names::parFefNearFactor, names::parFefDistanceNear, names::parFefDistanceFar,
        names::parFefEdge, names::parDishBottomDet, names::parAmplLevelBottomDet, names::parMinLevelBottomDet,
        names::parDefaultIkValue, names::parAutomaticGainStatic, names::parGainValueManual,
        names::parAutomaticGainVariable, names::parStartDistGainVariable, names::parEndDistGainVariable,
        names::parPlausibilityFunction, names::parMaxDeltaPlausibilityFu, names::parUpperAreaPlausibilityFu};

    // name, then {unit variable, items} or {triggers, refresh items}
    return std::vector<RelationEntry>{
        {names::parCustomerUnit_relation, UnitRelation{names::parCustomerUnit, in_customer_unit}},
        {names::parDistanceUnit_relation, UnitRelation{names::parDistanceUnit, in_distance_unit}},
        {names::parOperationMode_refresh, RefreshRelation{{names::parOperationMode},
           {names::parOperationCode, names::parOutputOnAlarm, names::parMamFilterBorder, names::parMamFilterLength,
            names::parOutputDamping, names::parReactionLostEcho, names::parLevelWithinSafetyDist,
            names::parFirstEchoFactor, names::parDelayTimeOnLostEcho, names::parInSafetyDistance, names::parHKStatistik,
            names::parFefNearFactor, names::parFefDistanceNear, names::parFefDistanceFar, names::parEchoLostRampUp,
            names::parEchoLostRampDown, names::parHystereseWidth, names::parFacAdder, names::parApplicationParameter}}},
        {names::parLevelUllageMode_refresh, RefreshRelation{{names::parLevelUllageMode},
           {names::parLinearisation, names::parCustomerUnit, names::parInputLevelManual, names::parInputVolume,
            names::parMaxVolume, names::parCylinderVessel, names::parTableNumber}}},
        {names::parLinearisation_refresh, RefreshRelation{{names::parLinearisation},
           {names::parCylinderVessel, names::parMaxVolume, names::parInputVolume, names::parInputLevelManual,
            names::parTableNumber, names::parCustomerUnit}}},
        {names::parClearLastError_refresh, RefreshRelation{{names::parClearLastError}, {names::parLastError}}},
        {names::parReset_refresh, RefreshRelation{{names::parReset}, restored_by_reset}},
        {names::parTableNumber_refresh, RefreshRelation{{names::parTableNumber},
           {names::parInputLevelManual, names::parInputLevelHalfAuto, names::parInputVolume}}},
        {names::parDaaRdWrValue_refresh,
         RefreshRelation{{names::parDaaIndex1, names::parDaaIndex2}, {names::parDaaRdWrValue}}},
        {names::parCheckDistance_refresh, RefreshRelation{{names::parCheckDistance},
           {names::parSuppressionDistance, names::parStartMappingRecord}}},
        {names::parSimulation_refresh, RefreshRelation{{names::parSimulation},
           {names::parSimulationValueLevel, names::parSimulationValueVolume, names::parSimulationValueCurrent}}},
        {names::parFreeDipTablePoints_refresh, RefreshRelation{{names::parFreeDipTablePoints},
           {names::parDipTableHandling, names::parDipTableMode, names::parDipValue}}},
        {names::parStartMappingRecord_refresh, RefreshRelation{{names::parStartMappingRecord},
           {names::parSuppressionDistance, names::parPresMapRange, names::parCustTankMap, names::parRangeFactoryMap,
            names::parStartMappingRecord, names::parCheckDistance}}},
        {names::parCustTankMap_refresh,
         RefreshRelation{{names::parCustTankMap}, {names::parPresMapRange, names::parCustTankMap}}},
        {names::parCustomerUnit_refresh, RefreshRelation{{names::parCustomerUnit}, in_customer_unit}},
        {names::parDistanceUnit_refresh,
         RefreshRelation{{names::parDistanceUnit}, Joined({names::parCustomerUnit}, in_distance_unit)}},
    };
  }();
  return entries;
}

}  // namespace ddc::relations
