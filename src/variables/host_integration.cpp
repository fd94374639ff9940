/*
 * Declares the host-side variable definitions for two blocks of the catalogue: the index and
 * diagnostic-copy variables, and the linearisation-table transfer variables. Each block is a
 * function that builds its vector once, on first call, into a function-local static and afterwards
 * hands out a const reference to it. Most entries are made by host_only, which puts the host-only
 * class ahead of the entry's own steps; the remaining entries list their steps directly. Shared
 * strings and the display-type list sit in an unnamed namespace so that several entries reuse one
 * definition.
 */
#include "ddc/device_layout.h"
#include "ddc/item_names.h"
#include "variables/access.h"
#include "variables/catalogue.h"
#include "variables/customer_units.h"
#include "variables/device_parameters.h"
#include "variables/diagnosis.h"

namespace ddc::variables {

namespace {

// The host's signals are cleared, then written and read.
Step write_read() { return Handling{std::nullopt, {kWrite, kRead}, {}}; }

// A host-only variable: its class, then the given steps.
Definition host_only(std::initializer_list<Step> steps) {
  // The class step comes first and the caller's steps follow in the order given, so
  // host_only({label(x), unsigned_int(1)}) yields class, label, size. Entries written out by hand
  // repeat the host-only class themselves.
  Definition def{classes({kHostOnlyClass})};
  def.insert(def.end(), steps);
  return def;
}

// Used twice: as the long device-name label and as the only text of the device-type enumeration,
// whose single code is 0. Editing it changes both.
constexpr const char* kProductName = "Sondaris S";
// Shared label of variable_array_index and Lin2index, so the two appear under the same text.
constexpr const char* kVariableArrayIndex = "VARIABLE_ARRAY_INDEX";
// Texts in this file hold a first, untagged text followed by pairs of a language code and its
// text, separated by bars. This one is code 0 of both refresh timers. The refresh-on-connect list
// appends a space to it, so its entry 0 is not the same string.
constexpr const char* kNoRefresh = "No Refresh|de|keine Aktualisierung";
// Label of both LinTable and TofChannelID_StdLin; each segment after the first carries its
// language code.
constexpr const char* kLinTableLabel =
    "Linearization Table|de|Linearisierungstabelle|it|Tabelle di linearizzazione|fr|Table de linéarisation|es|Tabla "
    "de linearización";
// Text of code 0 in both the table display types and DeviceKind.
constexpr const char* kUndefined = "Undefined";
// Built when the table is, so that loading the component allocates nothing.
std::vector<EnumEntry> table_display_types() { return {{0, kUndefined}, {1, "Standard"}, {2, "DipTable"}}; }

}  // namespace

// Index, diagnostic-copy and host-integration variables (positions 218 to 231).
const std::vector<VariableEntry>& IndexAndHostVariables() {
  // Fourteen entries, one for each position in the stated span. The dynamic refresh timer is
  // declared with 1 and codes up to 60 seconds, while the static one is declared with 2, as its
  // codes run to 3600 seconds, beyond the 255 a single byte holds. Code 0 turns either timer off.
  // Refresh on connect lists code 1 before code 0. The diagnostic copies of the operation code and
  // the present error each name a post-read action.
  static const std::vector<VariableEntry> entries = {
      {names::variable_array_index,
       {label(kVariableArrayIndex), index_into(2, names::variable_array_val), classes({kHostOnlyClass})}},
      {names::format_table_index,
       {label("FORMAT_TABLE_INDEX"), index_into(1, names::format_table), classes({kHostOnlyClass})}},
      {names::dummy_menu, {classes({kDeviceDataClass}), label(""), signed_int(1), read_only()}},
      {names::__DDC__PatchRev,
       {label("Patch Rev."), enumerated(1, {{0, "P1"}}), classes({kHostOnlyClass}), read_only()}},
      {names::PrintActivate, {label(names::PrintActivate), classes({kHostOnlyClass}), read_write(), signed_int(1)}},
      {names::parOperationCode_DIAGNOSTIC,
       {classes({kReadOnlyClass, kDiagnosticClass}), read_only(), unsigned_int(2),
        post_read({names::post_read_parOperationCode_DIAGNOSTIC})}},
      {names::parDistanceUnit_DIAGNOSTIC,
       {classes({kDeviceDataClass}), label(kDistanceUnitLabel), unlock_handling(), distance_units()}},
      {names::parActualError_DIAGNOSTIC,
       error_variable(kPresentErrorLabel, {post_read({names::post_read_parActualError_DIAGNOSTIC})})},
      {names::__DDC__DynAvailTime,
       host_only({label("Dynamic Parameter Refresh|de|Aktualisierung dynamischer Parameter"),
                  help("timer interval for refresh of dynamic parameters|de|Zeitintervall für die Aktualisierung "
                       "dynamischer Parameter"),
                  enumerated(1, {{0, kNoRefresh},
                                 {5, "after 5 sec|de|nach 5 Sek."},
                                 {10, "after 10 sec|de|nach 10 Sek."},
                                 {20, "after 20 sec|de|nach 20 Sek."},
                                 {30, "after 30 sec|de|nach 30 Sek."},
                                 {60, "after 60 sec|de|nach 60 Sek."}})})},
      {names::__DDC__StaticAvailTime,
       host_only({label("Static Parameter Refresh|de|Aktualisierung statischer Parameter"),
                  help("timer interval for refresh of static parameters|de|Zeitintervall für die Aktualisierung "
                       "statischer Parameter"),
                  enumerated(2, {{0, kNoRefresh},
                                 {120, "after 2 min|de|nach 2 Min."},
                                 {300, "after 5 min|de|nach 5 Min."},
                                 {600, "after 10 min|de|nach 10 Min."},
                                 {1200, "after 20 min|de|nach 20 Min."},
                                 {1800, "after 30 min|de|nach 30 Min."},
                                 {3600, "after 60 min|de|nach 60 Min."}})})},
      {names::__DDC__RefreshOnConnect,
       host_only({label("Refresh on Connect|de|Aktualisierung beim Verbindungsaufbau"),
                  help("Sets the behavior for the connect.\r\n"
                       "If refresh is switched off, data that was loaded from the device in a previous session is not "
                       "loaded from the device again. Update of the data is then dependend only from the refresh "
                       "intervalls.\r\n"
                       "If refresh is switched on, all data will be loaded from the device."
                       "|de|Legt das Verhalten während eines Verbindungsaufbaus fest.\r\n"
                       "Ist die Aktualisierung ausgeschaltet, werden Daten, die in einer früheren Sitzung aus dem "
                       "Gerät geladen wurden, nicht erneut aus dem Gerät geladen. Die Daten werden dann nur in den "
                       "Aktualisierungsintervallen aktualisiert.\r\n"
                       "Ist die Aktualisierung eingeschaltet, werden alle Daten aus dem Gerät geladen."),
                  enumerated(1, {{1, "Refresh Data Set|de|Datensatz Aktualisieren"},
                                 {0, std::string(kNoRefresh) + " "}})})},
      {names::__DDC__InterfaceVersion,
       host_only({label("Interface Version"), enumerated(1, {{252, "unknown"}, {0, "PACTware IDL"}, {1, "FDT 1.2"}})})},
      {names::metaDeviceType_local,
       {label("Device type"), classes({kHostOnlyClass}), enumerated(1, {{0, kProductName}}), read_only()}},
      {names::INSERT_LANGUAGES,
       {never_valid(), classes({kDeviceDataClass}), label("|ja|Dummy|zh|dummy"), signed_int(1)}},
  };
  // Returns the same static vector on every call. The reference stays valid for the rest of the
  // program, and callers never receive a copy.
  return entries;
}

// Linearisation-table transfer and further host-integration variables (positions 296 to 321).
const std::vector<VariableEntry>& TableTransferVariables() {
  // Twenty-six entries for the span 296 to 321. Both table-display entries call
  // table_display_types, so each gets its own copy of the three codes. The X and Y point values
  // are reals within ±99999.9 and stay read-only unless unlock_test passes. Lin2index is bounded
  // by the device layout's first and last table positions. Editing the local customer unit names a
  // post-edit copy to the device. The status callback spells out codes 0 to 21, and three signed
  // one-size variables near the end use write_read.
  static const std::vector<VariableEntry> entries = {
      {names::TofDeviceType, host_only({label("MX7D16"), unsigned_int(1)})},
      {names::TofDeviceVersion, host_only({label("8.1"), unsigned_int(1)})},
      {names::TofDeviceNameShort, host_only({label("KRX 53x"), unsigned_int(1)})},
      {names::TofDeviceNameLong, host_only({label(kProductName), unsigned_int(1)})},
      {names::LinTable, host_only({label(kLinTableLabel), unsigned_int(1)})},
      {names::LocalTableModified_StdLin, host_only({label("Trigger table modified"), signed_int(2)})},
      {names::TofChannelID_StdLin, host_only({label(kLinTableLabel), unsigned_int(1)})},
      {names::parLocalCustomerUnit_StdLin,
       host_only({label(kCustomerUnitLabel), enumerated(1, CustomerUnitEntries()), read_write(),
                  post_edit({names::m_CopyLocalToDevice_CustomerUnit})})},
      {names::StatusCallback_StdLin,
       {always_valid(), classes({kHostOnlyClass}), label("Status Callback"),
        enumerated(1, {{0, "IDLE"},
                       {1, "UPLOAD_STARTED"},
                       {2, "UPLOAD_ENDED"},
                       {3, "UPLOAD_CANCELED"},
                       {4, "DOWNLOAD_STARTED"},
                       {5, "DOWNLOAD_ENDED"},
                       {6, "DOWNLOAD_CANCELED"},
                       {7, "ENTRY_READ_TABLE"},
                       {8, "EXIT_READ_TABLE"},
                       {9, "ENTRY_WRITE_TABLE"},
                       {10, "EXIT_WRITE_TABLE"},
                       {11, "ENTRY_PRE_UPLOAD"},
                       {12, "EXIT_PRE_UPLOAD"},
                       {13, "ENTRY_POST_UPLOAD"},
                       {14, "EXIT_POST_UPLOAD"},
                       {15, "ENTRY_PRE_DOWNLOAD"},
                       {16, "EXIT_PRE_DOWNLOAD"},
                       {17, "ENTRY_POST_DOWNLOAD"},
                       {18, "EXIT_POST_DOWNLOAD"},
                       {19, "PRE_ACTIVATE"},
                       {20, "POST_ACTIVATE"},
                       {21, "INVALID"}})}},
      {names::ProgressCallback_StdLin, host_only({label("Progress Callback"), signed_int(1)})},
      {names::LinTypeX_StdLin,
       host_only({label("|en|input level|de|Eingabe Füllst.|fr|entrée niveau|it|Dato livello|es|introducir nivel"),
                  real(), display("5.3f"), edit("5.3f"), min(-99999.9), max(99999.9),
                  read_only_if(not_(unlock_test()))})},
      {names::LinTypeY_StdLin,
       host_only({label("|en|input volume|de|Eingabe Volumen|fr|entrée volume|it|Dato volume|es|introducir vol."),
                  real(), display("5.3f"), edit("5.3f"), min(-99999.9), max(99999.9),
                  read_only_if(not_(unlock_test()))})},
      {names::LinTankList_StdLin,
       host_only({enumerated(1, {{0, "StandardCircularModules"},
                                 {1, "StandardCylinder"},
                                 {2, "StandardCylinder90"},
                                 {3, "StandardRectangularModules"},
                                 {4, "StandardSphere"}})})},
      {names::TableDisplayType_StdLin, host_only({enumerated(1, table_display_types())})},
      {names::StatusControl_00, host_only({label("Status Control"), signed_int(1)})},
      {names::LinFeatures_00, host_only({signed_int(2)})},
      {names::DeviceKind, host_only({enumerated(1, {{0, kUndefined}, {1, "Level"}, {2, "Pressure"}})})},
      {names::TableDisplayType, host_only({enumerated(1, table_display_types())})},
      {names::DifferentialUnitMap, host_only({enumerated(1, {{45, "mm"}, {44, "inch"}})})},
      {names::LinMode_00,
       host_only({enumerated(1, {{0, "|en|read|de|lesen|es|leer|it|leggi|nl|lezen|fr|Lire  "},
                                 {240, "|en|manual|de|manuell|es|manual|it|manuale|nl|handmatig|fr|Manuelle  "},
                                 {241, "|en|semi-automatic|de|halbautomat.|es|semiautomatico|it|semi-auto.|nl|half-"
                                       "automat.|fr|Semi-automat.  "},
                                 {3, "|en|delete|de|Löschen|es|borrar|it|cancella|nl|wissen|fr|Effacer   "}})})},
      {names::Lin2index,
       host_only({label(kVariableArrayIndex), signed_int(2), min(device::kFirstTablePosition),
                  max(device::kLastTablePosition)})},
      {names::parCustomerUnit_BUFFER, host_only({unsigned_int(1)})},
      {names::__DDC__INVOKEFUNCTIONID,
       {always_valid(), classes({kHostOnlyClass}), label(names::__DDC__INVOKEFUNCTIONID), signed_int(1), write_read()}},
      {names::RESETING_LOCAL,
       {always_valid(), classes({kHostOnlyClass}), label(names::RESETING_LOCAL), signed_int(1), write_read()}},
      {names::parDisplayHidden,
       {never_valid(), classes({kHostOnlyClass}), label("LOCAL"), signed_int(1), write_read()}},
      {names::__DDC__DTM_is_online, host_only({enumerated(1, {{0, "Offline"}, {1, "Online"}})})},
  };
  // The same lifetime rule as the first block applies: the vector is built once, then shared by
  // reference.
  return entries;
}

}  // namespace ddc::variables
