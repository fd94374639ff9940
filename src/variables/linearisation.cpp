/*
 * Defines the dip-table, linearisation and mapping variables, whose validity and writability
 * depend on other variables of the same block. Small condition builders at the top combine
 * equality tests on parDipTableHandling, parDipTableMode, parLinearisation, parLevelUllageMode and
 * parCheckDistance, some of them behind the unlock test. The entries then pass these conditions
 * both to their class and to their writability. Shared multilingual texts keep menu choices that
 * appear in several enumerations identical. The vector is built on first call and shared by
 * reference afterwards.
 */
#include "ddc/item_names.h"
#include "variables/access.h"
#include "variables/catalogue.h"
#include "variables/customer_units.h"
#include "variables/device_parameters.h"

namespace ddc::variables {

namespace {

// Code 241 in the dip-table mode, linearisation and check-distance lists; each segment follows a
// language code between bars.
constexpr const char* kManual = "|en|manual|de|manuell|fr|manuel|es|manual|it|manuale|nl|handmatig";
// Code 242 in both the dip-table mode list and the linearisation list.
constexpr const char* kSemiAutomatic =
    "|en|semi-automatic|de|halbautomat.|fr|semi-automat.|es|semiautomatico|it|semi-auto.|nl|half-automat.";
// Code 3 in the dip-table mode list but code 4 in the linearisation list: the texts are shared,
// the codes are not.
constexpr const char* kTableOn =
    "|en|table on|de|Tabelle ein|fr|tableau actif|es|tabla on|it|tab. attivata|nl|tabel aan";
// Code 4 in the dip-table mode list and code 0 of the read-only dip-table state.
constexpr const char* kTableOff =
    "|en|table off|de|Tabelle aus|fr|tabl. inactif|es|tabla off|it|tab. inattiva|nl|tabel uit";
// Code 243 in both the dip-table mode list and the linearisation list.
constexpr const char* kClearTable =
    "|en|clear table|de|Lösche Tabelle|fr|effac. tableau|es|borrar tabla|it|cancella tab.|nl|tabel wissen";
// Label of both input-level variables, the semi-automatic one and the manual one. Only one of them
// is valid at a time, chosen by parLinearisation 242 or 241.
constexpr const char* kInputLevel =
    "|en|input level|de|Eingabe Füllst.|fr|entree niveau|es|Eingabe Fuellst.|it|Dato livello|nl|invoer niveau";

// Dip-table values open for editing: a new point of a manual table needs the code as well.
Cond dip_point(std::int64_t handling, std::int64_t mode) {
  // True only when both values match at once. For example, handling 3 with mode 241 is editing a
  // point of a manual table, while handling 3 with mode 0 matches no call here and so opens
  // nothing.
  return all_of({eq(names::parDipTableHandling, {handling}), eq(names::parDipTableMode, {mode})});
}
// The same handling-2, mode-241 pair that dip_point(2, 241) would test, but passed through
// unlocked_and so that the unlock test must also pass.
Cond new_manual_point_unlocked() { return unlocked_and({eq(names::parDipTableHandling, {2}),
                                                        eq(names::parDipTableMode, {241})}); }
// Opens the uncorrected measured distance only for manual tables: when editing a point (3, 241) or
// when adding one with the unlock test (2, 241). Semi-automatic mode 242 never opens it.
Cond measured_distance_open() { return any_of({dip_point(3, 241), new_manual_point_unlocked()}); }
// Opens the dip value in more cases than the measured distance. It covers editing in either mode,
// adding a semi-automatic point with no unlock test, and adding a manual point with it. So
// handling 2 with mode 242 opens it at once, while handling 2 with mode 241 waits for the unlock
// test.
Cond dip_value_open() {
  return any_of({dip_point(3, 242), dip_point(3, 241), dip_point(2, 242), new_manual_point_unlocked()});
}

// Linearisation values open in a customer-unit mode, for the curves they belong to.
Cond linearisation_open(std::initializer_list<std::int64_t> curves) {
  // The curves go straight to eq on parLinearisation. So linearisation_open({241, 242}) opens a
  // value in manual or semi-automatic linearisation, provided customer_unit_mode holds and the
  // unlock test passes.
  return unlocked_and({customer_unit_mode(), eq(names::parLinearisation, curves)});
}
// Ullage in customer units (mode 2) opens the manual input level without any unlock. Level in
// customer units (mode 0) needs both the unlock test and manual linearisation 241. The m/ft/in
// modes 1 and 3 never open it.
Cond input_level_open() {
  return any_of({eq(names::parLevelUllageMode, {2}),
                 unlocked_and({eq(names::parLevelUllageMode, {0}), eq(names::parLinearisation, {241})})});
}

// Mapping needs a distance the device could check.
Cond distance_checked() { return not_(eq(names::parCheckDistance, {2, 3})); }

}  // namespace

// Dip table, linearisation and mapping (positions 81 to 101).
const std::vector<VariableEntry>& LinearisationDipTableMapping() {
  // Twenty-one entries for positions 81 to 101. Where an entry calls both writable_class and
  // writable_if, the two receive the same condition, so its class and its writable state switch
  // together; change them as a pair. The suppression distance and the start of mapping are valid
  // only while check distance is neither 2 nor 3. Input and maximum volume share the ±99999 range.
  // The cylinder diameter and manual input level are capped by distance_range(40), and the
  // measured distance and dip value by distance_range(1).
  static const std::vector<VariableEntry> entries = {
      {names::parDipTableMode,
       {label("|en|dip table mode|de|Peiltabelle Mode|fr|Mode tabl. jaug.|es|Peiltabelle Mode|it|modo tab. rilev."
              "|nl|peiltabelkeuze"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|view|de|Ansicht|fr|utilisateur|es|ver|it|vista|nl|beeld"},
                       {241, kManual},
                       {242, kSemiAutomatic},
                       {3, kTableOn},
                       {4, kTableOff},
                       {243, kClearTable}})}},
      {names::parMeasuredDistanceKRX,
       {label("|en|uncorr meas val.|de|unkorr. Messwert|fr|valeur brutte|es|valor incorrecto|it|val non corretto"
              "|nl|ongecorr. Waarde"),
        writable_class(measured_distance_open(), {kReadOnlyClass, kDiagnosticClass}),
        writable_if(measured_distance_open()), real(),
        formats("9.3f"), min(0), max(distance_range(1))}},
      {names::parDipValue,
       {label("|en|dip value|de|Handpeilwert|fr|Mesure jaugee|es|Handpeilwert|it|misura manuale|nl|peilwaarde"),
        writable_class(dip_value_open(), {kReadOnlyClass, kDiagnosticClass}), writable_if(dip_value_open()), real(),
        formats("9.3f"), min(0), max(distance_range(1))}},
      {names::parDipTableHandling,
       {label("|en|dip table handl.|de|Handhab. Dip Tab|fr|util. dip table|es|Handhab. Dip Tab|it|gest. dip-table"
              "|nl|gebruik diptabel"),
        classes({kWritableClass}), read_write(),
        enumerated(1, {{0, "|en|next point|de|Nächster Punkt|fr|Point suivant|es|Punto sig.|it|Punto socc."
                           "|nl|Volgend punt"},
                       {1, "|en|previous point|de|Vorher. Punkt|fr|Point preced.|es|Punto ant.|it|Punto prec."
                           "|nl|Vorig punt"},
                       {2, "|en|new point|de|Neuer Punkt|fr|Nouveau point|es|Nuevo punto|it|Nuovo punto"
                           "|nl|Nieuw punt"},
                       {3, "|en|edit point|de|Punkt Auswahl|fr|Choix point|es|Camb. punto|it|Modif. punto"
                           "|nl|Punt keuze"},
                       {4, "|en|store point|de|Punkt speicher|fr|Mêmoris. point|es|Grabar punto|it|Salva punto"
                           "|nl|Opslag punt"},
                       {5, "|en|delete point|de|Punkt löschen|fr|Effacer point|es|Borrar punto|it|Cancella punto"
                           "|nl|Wissen punt"},
                       {6, "|en|return|de|Zurück|fr|Retour|es|REGRESAR|it|Esci|nl|Terug"}})}},
      {names::parDipTableState,
       {label("|en|dip table state|de|Status Dip Tab.|fr|Etat tableau dip|es|Status Dip Tab.|it|stato tabella"
              "|nl|peiltabel"),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(),
        enumerated(1, {{0, kTableOff},
                       {1, "|en|activate table|de|Tabelle ein|fr|tableau actif|es|tabla on|it|tab. attivata"
                           "|nl|tabel aan"}})}},
      {names::parFreeDipTablePoints,
       {label("|en|left dip t.entr.|de|freie Pos.Peilt.|fr|pos libre dip tb|es|freie Pos.Peilt.|it|pos libero dip-t"
              "|nl|vrije pos peilt."),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(), unsigned_int(1), formats("2.1u")}},
      {names::parLevelUllageMode,
       {label("|en|level/ullage|de|Füllst./Restvol.|fr|Niv./Vol. resid.|es|Fuellst./Restvol.|it|livello/vol vuot"
              "|nl|niveau/restvol."),
        classes({kDeviceDataClass}), unlock_handling(),
        enumerated(1, {{0, "|en|level CU|de|Füllst. TE|fr|niveau UT|es|nivel unid us.|it|livello UI|nl|niveau T.E.."},
                       {1, "|en|level DU|de|Füllst m/ft/in|fr|niveau m/ft/in|es|nivel m/p/pulg|it|livel. m/ft/in"
                           "|nl|niveau m/ft/in"},
                       {2, "|en|ullage CU|de|Restvol. TE|fr|vol. resid. UT|es|unidades usu.|it|vol vuoto UI"
                           "|nl|restvol. T.E."},
                       {3, "|en|ullage DU|de|Restvo.m/ft/in|fr|vo.res.m/ft/in|es|unida m/p/pulg|it|vol vu.m/ft/in"
                           "|nl|restv. m/ft/in"}})}},
      {names::parLinearisation,
       {label("|en|linearisation|de|Linearisierung|fr|Linearisation|es|Linearisierung|it|Linearizzazione"
              "|nl|linearisatie"),
        classes({kReadOnlyClass, kDiagnosticClass}), writable_if(unlocked_and({customer_unit_mode()})),
        enumerated(1, {{0, "|en|linear|de|linear|fr|lineaire|es|lineal|it|Lineare|nl|lineair"},
                       {245, kHorizontalCylinder},
                       {241, kManual},
                       {242, kSemiAutomatic},
                       {4, kTableOn},
                       {243, kClearTable}})}},
      {names::parCustomerUnit,
       {label(kCustomerUnitLabel), classes({kDeviceDataClass}), writable_if(unlocked_and({customer_unit_mode()})),
        enumerated(1, CustomerUnitEntries()),
        post_edit({names::m_CustomerUnit_CopyLocalToDevice}), post_read({names::m_CustomerUnit_CopyLocalToDevice})}},
      // The rule also accepts 3, which is no entry of parLinearisation, so no host sets it;
      // "table on" (4) closes the table number.
      {names::parTableNumber,
       {valid_if(eq(names::parLinearisation, {241, 242, 3})),
        label("|en|table no.|de|Tabellen Nummer|fr|numero tableau|es|Tabellen Nummer|it|N° tabella|nl|tabel nummer"),
        help("|en|volume xx custunit level xx m/ft"
             "|de|Volumen xx Kd.Ein Füllstand xx m/ft"
             "|fr|Volume xx u.util. Niveau xx m/ft"
             "|es|volum xx unid usu nivel xx m/pies"
             "|it|Volume xx un.ing. Livello xx un.ing."
             "|nl|vol.klanteenh. niveau xx m/ft"),
        classes({kWritableClass}), read_write(), unsigned_int(1), formats("2.1u"), min(1), max(32)}},
      {names::parInputLevelHalfAuto,
       {valid_if(eq(names::parLinearisation, {242})), label(kInputLevel), classes({kReadOnlyClass, kDiagnosticClass}),
        read_only(), real(),
        formats("9.3f")}},
      {names::parInputLevelManual,
       {valid_if(eq(names::parLinearisation, {241})), label(kInputLevel),
        help("|en|volume xx custunit table no. X"
             "|de|Volumen xx Kd.Ein Tabellennummer x"
             "|fr|Volume xx u.util. numero tableau x"
             "|es|vol xx unid,usu número en la tabla x"
             "|it|Volume xx un.ing. Tabella n° x"
             "|nl|vol.klanteenh. tabelnummer"),
        writable_class(input_level_open(), {kReadOnlyClass}), writable_if(input_level_open()), real(), formats("9.3f"),
        min(0), max(distance_range(40))}},
      {names::parInputVolume,
       {valid_if(eq(names::parLinearisation, {241, 242})),
        label("|en|input volume|de|Eingabe Volumen|fr|entree volume|es|Eingabe Volumen|it|Dato volume"
              "|nl|invoer volume"),
        help("|en|level xx m/ft table no. X"
             "|de|Füllstand xx m/ft Tabellennummer x"
             "|fr|Niveau xx m/ft numero tableau x"
             "|es|nivel xx en m/p número en la tabla x"
             "|it|Livello xx m/ft Tabella n° X"
             "|nl|niveau xx m/ft tabelnummer X"),
        writable_class(linearisation_open({241, 242}), {kReadOnlyClass}), writable_if(linearisation_open({241, 242})),
        real(),
        formats("10.3f"), min(-99999), max(99999)}},
      // Writable also while the table is being cleared, though it is not shown then.
      {names::parMaxVolume,
       {valid_if(eq(names::parLinearisation, {0, 245})),
        label("|en|max. scale|de|Endwert Messber.|fr|Gamme mes. max.|es|Endwert Messber.|it|max.valore"
              "|nl|eindw.meetbereik"),
        writable_class(linearisation_open({0, 245, 243}), {kReadOnlyClass}),
        writable_if(linearisation_open({0, 245, 243})),
        real(), formats("10.3f"), min(-99999), max(99999)}},
      {names::parCylinderVessel,
       {valid_if(eq(names::parLinearisation, {245})),
        label("|en|diameter vessel|de|Zyl.-durchmesser|fr|diametre cuve|es|Zyl.-durchmesser|it|Diam. Serbatoio"
              "|nl|tankdiameter"),
        writable_class(linearisation_open({245}), {kReadOnlyClass}), writable_if(linearisation_open({245})), real(),
        formats("8.3f"), min(0), max(distance_range(40))}},
      {names::parCheckDistance,
       {label("|en|check distance|de|Distanz prüfen|fr|verifier dist.|es|Distanz pruefen|it|Controll. dist."
              "|nl|check afstand"),
        classes({kReadOnlyClass, kDiagnosticClass}), unlock_handling(),
        enumerated(1, {{0, "|en|distance = ok|de|Distanz = ok|fr|distance = ok|es|distancia = ok|it|distanza = ok"
                           "|nl|afstand = ok"},
                       {1, "|en|dist.too small|de|Dist. zu klein|fr|dis.trop petit|es|dist. muy pequ"
                           "|it|dist.trop.picc|nl|afst. te klein"},
                       {2, "|en|dist. too big|de|Dist. zu gross|fr|dis.trop grand|es|dist.muy grand"
                           "|it|dist.trop.gran|nl|afst. te groot"},
                       {3, "|en|dist. unknown|de|Dist.unbekannt|fr|dist. inconnue|es|dist.desconoc."
                           "|it|dist. sconosc.|nl|afst.niet bek"},
                       {241, kManual}})}},
      {names::parSuppressionDistance,
       {valid_if(distance_checked()),
        label("|en|range of mapping|de|Bereich Ausblend|fr|Plage suppress.|es|Bereich Ausblend|it|dist. mappa man."
              "|nl|bereik uitwaard."),
        help("|en|input of mapping range"
             "|de|Eingabe des Ausbl.bereiches"
             "|fr|entree plage de suppression"
             "|es|introducir rango mapeado"
             "|it|dato distanza fino a mappa"
             "|nl|invoer van het uitwaard. bereik"),
        classes({kDeviceDataClass}), unlock_handling(), real(), formats("9.3f"), min(0), max(distance_range(40))}},
      {names::parStartMappingRecord,
       {valid_if(distance_checked()),
        label("|en|start mapping|de|Starte Ausblend.|fr|Lancer mapping|es|Starte Ausblend.|it|avvico mappatura"
              "|nl|start mapping"),
        classes({kReadOnlyClass, kDiagnosticClass}), unlock_handling(), enumerated(1, off_on()),
        post_read({names::post_read_parStartMappingRecord})}},
      {names::parPresMapRange,
       {label("|en|pres. map dist.|de|akt. Ausbl.dist.|fr|dist. suppr.act.|es|akt. Ausbl.dist.|it|dist. mappa att."
              "|nl|act. afst. uitw."),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(), real(), formats("9.3f")}},
      {names::parCustTankMap,
       {label("|en|cust. tank map|de|Ausblendung|fr|suppression|es|Ausblendung|it|Mappa cliente|nl|klant tank map"),
        classes({kReadOnlyClass, kDiagnosticClass}), unlock_handling(),
        enumerated(1, {{0, kInactive},
                       {1, "|en|active|de|aktiv|fr|actif|es|activo|it|attivato|nl|actief"},
                       {2, "|en|reset|de|löschen|fr|reset|es|borrar|it|reset|nl|reset"}})}},
      {names::parEchoQuality,
       {label("|en|echo quality|de|Echoqualität|fr|Qualite echo|es|Echoqualitaet|it|Qualità eco|nl|echokwaliteit"),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(), unit(kDecibels), unsigned_int(1), formats("3.1u")}},
  };
  // Returns the shared static; its entries are never rebuilt.
  return entries;
}

}  // namespace ddc::variables
