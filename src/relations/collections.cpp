/*
 * Lists the collections the host registers, each as a name, an optional label and members that
 * name other items. Most members are variables built through var. The linearisation entries
 * instead form chains of single-member collections whose members have collection, menu, method or
 * array kind, and Build looks each member up with that kind. Some entries cross-reference
 * ArrayCatalogue: LinearisationArray_00 points at the XValue_00_00 and YValue_00_00 arrays, and
 * var_collection_level_1 is itself named by the dynamic_variables array.
 */
#include "relations/collections.h"

#include "ddc/item_names.h"
#include "ddc/member_names.h"
#include "variables/hart_texts.h"

namespace ddc::relations {

namespace {

using host::kArrayKind;
using host::kCollectionKind;
using host::kMenuKind;
using host::kMethodKind;

// The shared description of the two unit members that name parCustomerUnit; RANGE_UNITS uses its
// own text.
constexpr std::string_view kUnitText = "Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni";

// Shorthand for a member of host::kVariableKind. An omitted description stays empty and is copied
// as an empty string by Build.
Member var(std::string_view name, std::string_view variable, std::string_view description = {}) {
  return {name, variable, host::kVariableKind, description};
}

}  // namespace

// Built once, on the first call; the member order within each entry is the order in which Build
// appends them. meas_val_unit pairs parMeasuredValue with parCustomerUnit, matching the
// customer-unit relation in RelationCatalogue. In var_collection_level_1, both range values name
// dummy_float, and DIGITAL_UNITS and RANGE_UNITS both name parCustomerUnit. Each linearisation
// root goes three levels deep: LinearisationTables reaches the two point arrays,
// LinearisationMethods ends at the two StdLin table methods, and LinearisationMenus ends at a
// menu.
const std::vector<CollectionEntry>& CollectionCatalogue() {
  // name, label, then its members: member name, item, kind, description
  static const std::vector<CollectionEntry> entries = {
      {names::meas_val_unit,
       {"MEAS_VAL_UNIT",
        {var(members::Units, names::parCustomerUnit, kUnitText), var(members::VALUE, names::parMeasuredValue)}}},
      {names::var_collection_level_1,
       {"Lvl|fr|Niveau|de|Füllstand|kt|reberu",
        {
            var(members::DIGITAL_UNITS, names::parCustomerUnit, kUnitText),
            var(members::DIGITAL_VALUE, names::parMeasuredValue),
            var(members::ANALOG_VALUE, names::parCurrentOutput, "AO|fr|AO|de|Analogausgang|kt|.b.AO.e."),
            var(members::PERCENT_RANGE, names::percent_range, "%-RANGE"),
            var(members::SENSOR_UNITS, names::parDistanceUnit,
                "Snsr unit|fr|Unité capt|de|Sensoreinheit|kt|sennsa-rimiltuto"),
            var(members::UPPER_SENSOR_LIMIT, names::sensor_upper_limit, "USL|fr|MaxG|de|Ob.Meßb.grenze|kt|.b.USL.e."),
            var(members::LOWER_SENSOR_LIMIT, names::sensor_lower_limit, "LSL|fr|MinG|de|Unt.Meßb.grenze|kt|.b.LSL.e."),
            var(members::MINIMUM_SPAN, names::sensor_minimum_span,
                "Min span|fr|EMR mini|de|Min.Meßspanne|kt|saisyou supann"),
            var(members::SENSOR_SERIAL_NUMBER, names::sensor_serial_number,
                "Snsr s/n|fr|N° série capt|de|Sensor Seriennr.|kt|sennsa- .b.S/N.e."),
            var(members::ALARM_CODE, names::parOutputOnAlarm,
                "AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu"),
            var(members::TRANSFER_FUNCTION, names::output_transfer_function, variables::kTransferFunctionText),
            var(members::RANGE_UNITS, names::parCustomerUnit, "Rnge unit|fr|Unité échelle|de|Einheit|kt|rennzi tanni"),
            var(members::UPPER_RANGE_VALUE, names::dummy_float, "URV|fr|VHE|de|Meßende|kt|.b.URV.e."),
            var(members::LOWER_RANGE_VALUE, names::dummy_float, "LRV|fr|VBE|de|Meßanfang|kt|.b.LRV.e."),
            var(members::DAMPING_VALUE, names::parOutputDamping, "Damp|fr|Amort|de|Dämpfung|kt|dannpinngu"),
        }}},
      {names::col_Linearisation,
       {std::nullopt,
        {var(members::Linearisation, names::parLinearisation,
             "|en|linearisation|de|Linearisierung|fr|Linêarisation|es|Linearisierung|it|Linearizzazione|nl|"
             "linearisatie")}}},
      {names::DTMData,
       {std::nullopt, {var(members::TAG, names::tag), var(members::ADDRESSNr, names::polling_address)}}},

      // The tree through which the host's table editor finds the linearisation table.
      {names::LinearisationMenus, {std::nullopt, {{members::DDLin_00, names::LinMenu_00, kCollectionKind}}}},
      {names::LinearisationMethods,
       {std::nullopt, {{members::DDLin_00, names::LinearisationMethods_00, kCollectionKind}}}},
      {names::LinearisationTables,
       {std::nullopt, {{members::DDLin_00, names::LinearisationArray_00, kCollectionKind}}}},
      {names::LinearisationVariables,
       {std::nullopt, {{members::DDLin_00, names::LinearisationVariables_00, kCollectionKind}}}},
      {names::LinearisationArray_00,
       {std::nullopt,
        {{members::DDLin_XValArr_00, names::XValue_00_00, kArrayKind},
         {members::DDLin_YValArr_00, names::YValue_00_00, kArrayKind}}}},
      {names::LinearisationMethods_00,
       {std::nullopt, {{members::DDLin_00, names::LinearisationMethods_00_00, kCollectionKind}}}},
      {names::LinearisationVariables_00,
       {std::nullopt, {{members::DDLin_00, names::LinearisationVariables_00_00, kCollectionKind}}}},
      {names::LinMenu_00, {std::nullopt, {{members::DDLin_00, names::LinMenu_00_00, kMenuKind}}}},
      {names::LinearisationMethods_00_00,
       {std::nullopt,
        {{members::DDLin_WriteTable, names::WriteTableToDevice_StdLin, kMethodKind},
         {members::DDLin_ReadTable, names::ReadTableFromDevice_StdLin, kMethodKind}}}},
      {names::LinearisationVariables_00_00,
       {"Lin-Variables",
        {
            var(members::DDLin_StatusCB, names::StatusCallback_StdLin),
            var(members::DDLin_Availability, names::StatusCallback_StdLin),
            var(members::DDLin_ProgressCB, names::ProgressCallback_StdLin),
            var(members::DDLin_TriggerModified, names::LocalTableModified_StdLin),
            var(members::DDLin_TypeX, names::LinTypeX_StdLin),
            var(members::DDLin_TypeY, names::LinTypeY_StdLin),
            var(members::DDLin_TankList, names::LinTankList_StdLin),
            var(members::DDLin_OutputUnit, names::parLocalCustomerUnit_StdLin),
            var(members::DDLin_TableDisplayType, names::TableDisplayType),
            var(members::DD_TofDeviceType, names::TofDeviceType),
            var(members::DD_TofDeviceVersion, names::TofDeviceVersion),
            var(members::DD_TofDeviceNameShort, names::TofDeviceNameShort),
            var(members::DD_TofDeviceNameLong, names::TofDeviceNameLong),
            var(members::DD_TofDeviceTableID, names::LinTable),
            var(members::DD_TofDeviceChannelID, names::TofChannelID_StdLin),
            var(members::DDLin_InputUnit, names::parDistanceUnit_DIAGNOSTIC),
            var(members::DD_DeviceState, names::parActualError_DIAGNOSTIC),
            var(members::DD_Tag, names::parTagNumber),
            var(members::DD_OrderCode, names::parOrderCode),
            var(members::DD_DeviceAddress, names::parCommAddress),
            var(members::DD_DeviceSerialNumber, names::parSerialNumber),
        }}},
  };
  return entries;
}

}  // namespace ddc::relations
