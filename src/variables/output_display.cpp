/*
 * Defines two blocks of device variables: offset, output, communication, simulation and display
 * settings, then operating values, identification and download mode. Each block builds its vector
 * once, on first call, as a function-local static and returns a const reference to it. Most
 * settings pair unlock_class with unlock_handling, while read-only measurements take the read-only
 * and diagnostic classes instead. Several entries are valid only for a given value of another
 * entry in the same block, such as the chosen simulation or the fixed-current switch.
 */
#include "ddc/item_names.h"
#include "variables/access.h"
#include "variables/catalogue.h"
#include "variables/device_parameters.h"

namespace ddc::variables {

namespace {

// Shared label of the level, volume and current simulation values. Their valid_if tests on
// parSimulation 1, 2 or 3 keep only one of them valid at a time, and with simulation 0 none is
// valid.
constexpr const char* kSimulationValue =
    "|en|simulation value|de|Simulationswert|fr|valeur simulat.|es|Simulationswert|it|Val. di simul."
    "|nl|simulatiewaarde";

// A simulated level may lie 2 m below the zero point.
Choice simulated_level_min() { return by_distance_unit(-2, -6.562, -78.74, -2000, 0); }

}  // namespace

// Offset, output, communication, simulation and local display (positions 102 to 117).
const std::vector<VariableEntry>& OutputDisplayCommunication() {
  // Sixteen entries for positions 102 to 117. The offset's lower bounds, -40, -131.234, -1574.8
  // and -40000, are 40 m expressed in metres, feet, inches and millimetres, just as
  // simulated_level_min gives 2 m as -2, -6.562, -78.74 and -2000. The upper bounds come from
  // distance_range(0). The fixed current is held to 3.8 to 20.5 mA, while a simulated current may
  // go from 2.4 to 22 mA. The address runs 0 to 15, the preamble count 4 to 20, and the
  // return-home time 3 to 9999 s.
  static const std::vector<VariableEntry> entries = {
      {names::parOffsetOfMeasuredDist,
       {label("|en|offset|de|Füllhöhenkorrekt|fr|Correct. Niveau|es|Fuellhoehenkorrekt|it|offset|nl|offset"),
        help("|en|will be added to the measured level"
             "|de|wird zum gemessennen Füllstand addiert"
             "|fr|sera additionne au niveau mesure"
             "|es|sera añadido al luivel medido"
             "|it|sara addizionata al livello misurato"
             "|nl|zal werd. toegevoegd an de gemeten waarde"),
        classes({kReadOnlyClass}), unlock_handling(), real(), formats("10.3f"),
        min(by_distance_unit(-40, -131.234, -1574.8, -40000, 0)), max(distance_range(0))}},
      {names::parOutputDamping,
       {label("|en|output damping|de|Integrationszeit|fr|temps integrat.|es|Integrationszeit|it|Tempo integraz."
              "|nl|uitgangsdemping"),
        unlock_class(), unlock_handling(), unit(kSeconds), real(), formats("5.1f"), min(0), max(255)}},
      {names::parBlockingDistance,
       {label("|en|blocking dist.|de|Blockdistanz|fr|distance blocage|es|Blockdistanz|it|Dist. di blocco"
              "|nl|blokafstand"),
        unlock_class(), unlock_handling(), real(), formats("9.3f"), min(0), max(distance_range(40))}},
      {names::parCommAddress,
       {label("|en|commun. address|de|Kommun.Adresse|fr|adresse commun.|es|Kommun.Adresse|it|Indirizzo strum."
              "|nl|communicat.adres"),
        unlock_class(), unlock_handling(), signed_int(1), formats("2i"), min(0), max(15)}},
      {names::parPreambles,
       {label("|en|no. of preambels|de|Präambelanzahl|fr|Nb preambules|es|Praeambelanzahl|it|Introduzione"
              "|nl|aantal. inleid."),
        unlock_class(), unlock_handling(), signed_int(1), formats("2i"), min(4), max(20)}},
      {names::parThresholdMainValue,
       {label("|en|low output limit|de|Grenze Messwert|fr|Limite val. mes.|es|Grenze Messwert|it|Limite massimo"
              "|nl|grensw. uitgang"),
        unlock_class(), unlock_handling(), enumerated(1, off_on())}},
      {names::parFixedCurrentOutput,
       {label("|en|fixed current|de|fester Strom|fr|courant fixe|es|fester Strom|it|Corrente fissa|nl|vaste stroom"),
        unlock_class(), unlock_handling(), enumerated(1, off_on())}},
      {names::parFixedCurrentValue,
       {valid_if(eq(names::parFixedCurrentOutput, {1})),
        label("|en|fixed cur. value|de|fester Strom|fr|courant fixe|es|fester Strom|it|Corrente fissa"
              "|nl|vaste stroom"),
        unlock_class(), unlock_handling(), unit(kMilliamperes), real(), formats("5.2f"), min(3.8), max(20.5)}},
      {names::parSimulation,
       {label("|en|simulation|de|Simulation|fr|simulation|es|Simulation|it|simulazione|nl|simulatie"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|sim. off|de|Sim. aus|fr|simul. inact.|es|sim, conectada|it|sim. disattiva"
                           "|nl|sim. off"},
                       {1, "|en|sim. level|de|Sim. Füllstand|fr|simul. niveau|es|sim, nivel|it|sim. livello"
                           "|nl|sim. level"},
                       {2, "|en|sim. volume|de|Sim. Volumen|fr|simul. volume|es|sim, volumen|it|sim. volume"
                           "|nl|sim. volume"},
                       {3, "|en|sim. current|de|Sim. Strom|fr|simul. courant|es|sim, corriente|it|sim. corrente"
                           "|nl|sim. current"}})}},
      {names::parSimulationValueLevel,
       {valid_if(eq(names::parSimulation, {1})), label(kSimulationValue), unlock_class(), unlock_handling(), real(),
        formats("9.3f"), min(simulated_level_min()), max(distance_range(0))}},
      // In a customer-unit mode the volume is free; otherwise it is a level in the distance unit.
      {names::parSimulationValueVolume,
       {valid_if(eq(names::parSimulation, {2})), label(kSimulationValue), unlock_class(), unlock_handling(), real(),
        formats("9.3f"), min(if_else(customer_unit_mode(), -99999, simulated_level_min())),
        max(if_else(customer_unit_mode(), 99999, distance_range(0)))}},
      {names::parSimulationValueCurrent,
       {valid_if(eq(names::parSimulation, {3})), label(kSimulationValue), unlock_class(), unlock_handling(),
        unit(kMilliamperes), real(), formats("5.2f"), min(2.4), max(22)}},
      {names::parCurrentOutput,
       {label("|en|output current|de|Ausgangsstrom|fr|Sortie courant|es|Ausgangsstrom|it|uscita corrente"
              "|nl|uitgangsstroom"),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(), unit(kMilliamperes), real(), formats("5.2f")}},
      {names::parLanguage,
       {label("|en|language|de|Sprache|fr|Langage|es|Sprache|it|Lingua|nl|taal"), classes({kWritableClass}),
        read_write(),
        enumerated(1, {{0, "|en|English"},
                       {1, "|en|Deutsch"},
                       {2, "|en|Français"},
                       {3, "|en|Español"},
                       {4, "|en|Italiano"},
                       {5, "|en|Nederlands"},
                       {6, "|en|Japanese"}})}},
      {names::parBackToHome,
       {label("|en|back to home|de|Zur Startseite|fr|Retour à Home|es|Zur Startseite|it|Vai a menù princ|nl|Home"),
        unlock_class(), unlock_handling(), unit(kSeconds), signed_int(2), formats("4i"), min(3), max(9999)}},
      {names::parSeparationCharacter,
       {valid_if(eq(names::parFormatDisplay_ft, {0})),
        label("|en|sep. character|de|Trennungszeichen|fr|Signe separation|es|Trennungszeichen|it|segni separaz."
              "|nl|scheidingsteken"),
        unlock_class(), unlock_handling(), enumerated(1, {{0, "|en|."}, {1, "|en|,"}})}},
  };
  // Every call returns this one vector. Language codes run 0 to 6, each text given only under the
  // en tag, and the separator entry at the end is valid only while parFormatDisplay_ft is 0.
  return entries;
}

// Operating values, identification and download mode (positions 207 to 217).
const std::vector<VariableEntry>& OperatingValuesAndIdentification() {
  // Eleven entries for positions 207 to 217. The reset code is declared unsigned_int(2), and its
  // bounds of 0 to 65535 cover that whole range. A write names three post-write actions: the reset
  // itself, a refresh after reset and the resetting behaviour. The serial number alone uses the
  // serial-number class and service write handling instead of the unlock pair. The tag, protocol
  // string and serial number are text(16), and the software number runs 0 to 99.
  static const std::vector<VariableEntry> entries = {
      {names::parClearLastError,
       {label("|en|clear last error|de|Lösche let.Fehl.|fr|eff. der. defaut|es|Loesche let.Fehl.|it|canc.ult. err."
              "|nl|wis laatste fout"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|keep|de|beibehalten|fr|garder|es|mantener|it|mantieni|nl|houden"},
                       {1, "|en|erase|de|löschen|fr|effacer|es|borrar|it|cancella|nl|wissen"}})}},
      {names::parReset,
       {label("|en|reset|de|Rücksetzen|fr|Remise à zero|es|Ruecksetzen|it|reset|nl|reset"),
        help("|en|for reset code see manual"
             "|de|Zur Codeeingabe siehe Betriebsanl."
             "|fr|pour code r.à.z. voir mise en serv."
             "|es|código de borrado ver manual"
             "|it|per codice reset vedi manuale"
             "|nl|voor resetcode zie handboek"),
        unlock_class(), unlock_handling(), unsigned_int(2), formats("5.1u"), min(0), max(65535),
        post_write({names::post_write_Reset, names::GlobalBehavior_InvokeRefreshAfterReset,
                    names::GlobalBehavior_Reseting})}},
      {names::parMeasuredDistance,
       {label("|en|measured dist.|de|gemessene Dist.|fr|distance mesuree|es|gemessene Dist.|it|Distanza mis."
              "|nl|meetafstand"),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(), real(), formats("6.3f")}},
      {names::parMeasuredLevel,
       {label("|en|measured level|de|gemess. Füllst.|fr|niveau mesure|es|gemess. Fuellst.|it|Livello mis."
              "|nl|gemeten niveau"),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(), real(), formats("6.3f")}},
      {names::parApplicationParameter,
       {label("|en|application par.|de|Anwendungsparam.|fr|par. d'applicat.|es|Anwendungsparam.|it|par. applicaz."
              "|nl|toepassing par."),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(),
        enumerated(1, {{0, "|en|modified|de|geändert|fr|modifie|es|modificato|it|modificato|nl|veranderet"},
                       {1, "|en|not modified|de|nicht geändert|fr|non modifie|es|non modificato|it|non modificato"
                           "|nl|niet verander."}})}},
      {names::parCustodyMode,
       {label("|en|custody mode|de|Zust. eichfähig|fr|mode jaugeage|es|Zust. eichfaehig|it|Modo fiscale"
              "|nl|ijkwaard. keuze"),
        classes({kReadOnlyClass, kDiagnosticClass}), read_only(),
        enumerated(1, {{0, kInactive},
                       {1, "|en|active pos.|de|aktiv positiv|fr|actif positif|es|activ. pos|it|attivato pos."
                           "|nl|actief pos."},
                       {2, "|en|active neg.|de|aktiv negativ|fr|actif negatif|es|activ. neg|it|attivato neg."
                           "|nl|actief neg."}})}},
      {names::parTagNumber,
       {label("|en|tag no.|de|Messstelle|fr|N° Repere|es|Messstelle|it|Tag n°|nl|tag nummer"), unlock_class(),
        unlock_handling(), text(16)}},
      {names::parProtSoftVersionString,
       {label("|en|protocol+sw-no.|de|Protokoll+SW-Nr.|fr|protoc. +n°sw|es|Protokoll+SW-Nr.|it|protocol.+sw ver"
              "|nl|protoc.en SW.nr."),
        classes({kReadOnlyClass}), read_only(), text(16)}},
      {names::parSoftCostodyVersion,
       {label("|en|software no.|de|Software Nr.|fr|N° software|es|Software Nr.|it|Vers. Software|nl|SW. Versie"),
        help("|en|custody transfer|de|Eichfähigkeit|fr|jaugeage|es|custody transfer|it|Fiscale|nl|ijkwaaardigheid"),
        classes({kReadOnlyClass}), read_only(), unsigned_int(1), formats("2.1u"), min(0), max(99)}},
      {names::parSerialNumber,
       {label("|en|serial no.|de|Seriennummer|fr|numero de serie|es|Seriennummer|it|Num. di serie|nl|serienummer"),
        serial_number_class(), service_write_handling(), text(16)}},
      {names::parDownloadMode,
       {label("|en|download mode|de|Download Mode|fr|mode download|es|Download Mode|it|modo download"
              "|nl|download keuze"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|parameter only|de|nur Parameter|fr|seul. param.|es|sólo parámet.|it|solo parametro"
                           "|nl|alleen param."},
                       {1, "|en|param+cust.map|de|Param+Ausblen.|fr|param.+ suppr.|es|par.+mapeado|it|param+map.cl."
                           "|nl|param.+select."},
                       {2, "|en|mapping only|de|Ausblendung|fr|suppression|es|sólo mapeado|it|solo mappatura"
                           "|nl|alleen select."}})}},
  };
  // Returned by reference like the other blocks. The download mode, the last entry, offers
  // parameters only (0), parameters with the customer map (1) or the map only (2); clear last
  // error keeps the error on 0 and erases it on 1.
  return entries;
}

}  // namespace ddc::variables
