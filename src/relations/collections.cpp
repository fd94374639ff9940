#include "relations/collections.h"

#include "variables/hart_texts.h"

namespace ddc::relations {

namespace {

using host::kArrayKind;
using host::kCollectionKind;
using host::kMenuKind;
using host::kMethodKind;

constexpr std::string_view kUnitText = "Unit|fr|Unité phys|de|Phys.Einheit|kt|tanni";

Member var(std::string_view name, std::string_view variable, std::string_view description = {}) {
  return {name, variable, host::kVariableKind, description};
}

}  // namespace

const std::vector<CollectionEntry>& CollectionCatalogue() {
  // name, label, then its members: member name, item, kind, description
  static const std::vector<CollectionEntry> entries = {
      {"meas_val_unit",
       {"MEAS_VAL_UNIT", {var("Units", "parCustomerUnit", kUnitText), var("VALUE", "parMeasuredValue")}}},
      {"var_collection_level_1",
       {"Lvl|fr|Niveau|de|Füllstand|kt|reberu",
        {
            var("DIGITAL_UNITS", "parCustomerUnit", kUnitText),
            var("DIGITAL_VALUE", "parMeasuredValue"),
            var("ANALOG_VALUE", "parCurrentOutput", "AO|fr|AO|de|Analogausgang|kt|.b.AO.e."),
            var("PERCENT_RANGE", "percent_range", "%-RANGE"),
            var("SENSOR_UNITS", "parDistanceUnit", "Snsr unit|fr|Unité capt|de|Sensoreinheit|kt|sennsa-rimiltuto"),
            var("UPPER_SENSOR_LIMIT", "sensor_upper_limit", "USL|fr|MaxG|de|Ob.Meßb.grenze|kt|.b.USL.e."),
            var("LOWER_SENSOR_LIMIT", "sensor_lower_limit", "LSL|fr|MinG|de|Unt.Meßb.grenze|kt|.b.LSL.e."),
            var("MINIMUM_SPAN", "sensor_minimum_span", "Min span|fr|EMR mini|de|Min.Meßspanne|kt|saisyou supann"),
            var("SENSOR_SERIAL_NUMBER", "sensor_serial_number",
                "Snsr s/n|fr|N° série capt|de|Sensor Seriennr.|kt|sennsa- .b.S/N.e."),
            var("ALARM_CODE", "parOutputOnAlarm",
                "AO Alrm typ|fr|Type al SA|de|An.ausg.Alarmtyp|kt|.b.AO .e.ara-mutaipu"),
            var("TRANSFER_FUNCTION", "output_transfer_function", variables::kTransferFunctionText),
            var("RANGE_UNITS", "parCustomerUnit", "Rnge unit|fr|Unité échelle|de|Einheit|kt|rennzi tanni"),
            var("UPPER_RANGE_VALUE", "dummy_float", "URV|fr|VHE|de|Meßende|kt|.b.URV.e."),
            var("LOWER_RANGE_VALUE", "dummy_float", "LRV|fr|VBE|de|Meßanfang|kt|.b.LRV.e."),
            var("DAMPING_VALUE", "parOutputDamping", "Damp|fr|Amort|de|Dämpfung|kt|dannpinngu"),
        }}},
      {"col_Linearisation",
       {std::nullopt,
        {var("Linearisation", "parLinearisation",
             "|en|linearisation|de|Linearisierung|fr|Linêarisation|es|Linearisierung|it|Linearizzazione|nl|"
             "linearisatie")}}},
      {"DTMData", {std::nullopt, {var("TAG", "tag"), var("ADDRESSNr", "polling_address")}}},

      // The tree through which the host's table editor finds the linearisation table.
      {"LinearisationMenus", {std::nullopt, {{"DDLin_00", "LinMenu_00", kCollectionKind}}}},
      {"LinearisationMethods", {std::nullopt, {{"DDLin_00", "LinearisationMethods_00", kCollectionKind}}}},
      {"LinearisationTables", {std::nullopt, {{"DDLin_00", "LinearisationArray_00", kCollectionKind}}}},
      {"LinearisationVariables", {std::nullopt, {{"DDLin_00", "LinearisationVariables_00", kCollectionKind}}}},
      {"LinearisationArray_00",
       {std::nullopt,
        {{"DDLin_XValArr_00", "XValue_00_00", kArrayKind}, {"DDLin_YValArr_00", "YValue_00_00", kArrayKind}}}},
      {"LinearisationMethods_00", {std::nullopt, {{"DDLin_00", "LinearisationMethods_00_00", kCollectionKind}}}},
      {"LinearisationVariables_00", {std::nullopt, {{"DDLin_00", "LinearisationVariables_00_00", kCollectionKind}}}},
      {"LinMenu_00", {std::nullopt, {{"DDLin_00", "LinMenu_00_00", kMenuKind}}}},
      {"LinearisationMethods_00_00",
       {std::nullopt,
        {{"DDLin_WriteTable", "WriteTableToDevice_StdLin", kMethodKind},
         {"DDLin_ReadTable", "ReadTableFromDevice_StdLin", kMethodKind}}}},
      {"LinearisationVariables_00_00",
       {"Lin-Variables",
        {
            var("DDLin_StatusCB", "StatusCallback_StdLin"),
            var("DDLin_Availability", "StatusCallback_StdLin"),
            var("DDLin_ProgressCB", "ProgressCallback_StdLin"),
            var("DDLin_TriggerModified", "LocalTableModified_StdLin"),
            var("DDLin_TypeX", "LinTypeX_StdLin"),
            var("DDLin_TypeY", "LinTypeY_StdLin"),
            var("DDLin_TankList", "LinTankList_StdLin"),
            var("DDLin_OutputUnit", "parLocalCustomerUnit_StdLin"),
            var("DDLin_TableDisplayType", "TableDisplayType"),
            var("DD_TofDeviceType", "TofDeviceType"),
            var("DD_TofDeviceVersion", "TofDeviceVersion"),
            var("DD_TofDeviceNameShort", "TofDeviceNameShort"),
            var("DD_TofDeviceNameLong", "TofDeviceNameLong"),
            var("DD_TofDeviceTableID", "LinTable"),
            var("DD_TofDeviceChannelID", "TofChannelID_StdLin"),
            var("DDLin_InputUnit", "parDistanceUnit_DIAGNOSTIC"),
            var("DD_DeviceState", "parActualError_DIAGNOSTIC"),
            var("DD_Tag", "parTagNumber"),
            var("DD_OrderCode", "parOrderCode"),
            var("DD_DeviceAddress", "parCommAddress"),
            var("DD_DeviceSerialNumber", "parSerialNumber"),
        }}},
  };
  return entries;
}

}  // namespace ddc::relations
