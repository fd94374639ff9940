/*
 * Defines the transmitter's error table and the two read-only diagnostic error variables built
 * over it. error_variable gives every error variable the same base steps: its label, the read-only
 * and diagnostic classes, read_only() and an enumeration over the whole table. Any steps a caller
 * passes are placed after these base steps. ErrorTable and ErrorVariables each keep a
 * function-local static vector, built on first call and returned by reference.
 */
#include "variables/diagnosis.h"

#include "ddc/item_names.h"
#include "variables/catalogue.h"

namespace ddc::variables {

namespace {

// The transmitter's error codes: A alarm, W warning, E error. Every text ends with a blank.
const std::vector<EnumEntry>& ErrorTable() {
  // Built once, on first call. Each language segment of a text ends with the code and its letter,
  // e.g. 641 ends in E641 and 271 in W271. This keeps the shown text naming its code even where
  // several codes share the same wording, as 111, 113, 114 and 115 do. The codes are listed in
  // rising order, though the enumeration is keyed by value and does not rely on it.
  static const std::vector<EnumEntry> table = {
      {0, ""},
      {101, "|en|checksum error general reset & new calibr.required A101"
            "|de|Prüfsummenfehler Totalreset & Neu- abgl. erfordert A101"
            "|fr|erreur somme test reset general nouvel etalonn. A101"
            "|it|errore check sum ripristino totale nuova calibraz. A101 "},
      {102, "|en|checksum error general reset & new calibr.required A102"
            "|de|Prüfsummenfehler Totalreset & Neu- abgl. erfordert A102"
            "|fr|erreur somme test reset general nouvel etalonn. A102"
            "|it|errore check sum ripristino totale nuova calibraz. A102 "},
      {103, "|en|initialising - please wait W103"
            "|de|Initialisierung - bitte warten W103"
            "|fr|initialisation en cours-attendre W103"
            "|it|inizializzazione in corso-attendere W103 "},
      {106, "|en|downloading please wait A106"
            "|de|Download läuft - bitte warten A106"
            "|fr|download en cours-attendre A106"
            "|it|download in corso-attendere A106 "},
      {110, "|en|checksum error general reset & new calibr.required A110"
            "|de|Prüfsummenfehler Totalreset & Neu- abgl. erfordert A110"
            "|fr|erreur somme test reset general nouvel etalonn. A110"
            "|it|errore di check sum riprist. totale nuova calibr. A110 "},
      {111, "|en|electronics defect A111"
            "|de|Elektronik defekt A111"
            "|fr|defaut electronique A111"
            "|it|Guasto elettron. A111 "},
      {113, "|en|electronics defect A113"
            "|de|Elektronik defekt A113"
            "|fr|defaut electronique A113"
            "|it|Guasto elettron. A113 "},
      {114, "|en|electronics defect A114"
            "|de|Elektronik defekt A114"
            "|fr|defaut electronique A114"
            "|it|Guasto elettron. A114 "},
      {115, "|en|electronics defect A115"
            "|de|Elektronik defekt A115"
            "|fr|defaut electronique A115"
            "|it|Guasto elettron. A115 "},
      {116, "|en|download error repeat download A116"
            "|de|Downloadfehler Download wiederholen A116"
            "|fr|erreur download repeter download A116"
            "|it|Errore download ripetere download A116 "},
      {121, "|en|electronics defect A121"
            "|de|Elektronik defekt A121"
            "|fr|defaut electronique A121"
            "|it|Guasto elettron. A121 "},
      {152, "|en|checksum error general reset & new calibr.required A152"
            "|de|Prüfsummenfehler Totalreset & Neu- abgl. erfordert A152"
            "|fr|erreur somme test reset general nouvel etalonn. A152"
            "|it|errore check sum ripristino totale nuova calibraz. A152 "},
      {153, "|en|initialising - please wait W153"
            "|de|Initialisierung - bitte warten W153"
            "|fr|initialisation en cours-attendre W153"
            "|it|inizializzazione in corso-attendere W153 "},
      {155, "|en|electronics defect A155"
            "|de|Elektronik defekt A155"
            "|fr|defaut electronique A155"
            "|it|Guasto elettron. A155 "},
      {160, "|en|checksum error general reset & new calibr.required A160"
            "|de|Prüfsummenfehler Totalreset & Neu- abgl. erfordert A160"
            "|fr|erreur somme test reset general nouvel etalonn. A160"
            "|it|errore check sum ripristino totale nuova calibraz. A160 "},
      {164, "|en|electronics defect A164"
            "|de|Elektronik defekt A164"
            "|fr|defaut electronique A164"
            "|it|Guasto elettron. A164 "},
      {171, "|en|electronics defect A171"
            "|de|Elektronik defekt A171"
            "|fr|defaut electronique A171"
            "|it|Guasto elettron. A171 "},
      {231, "|en|sensor 1 defect check connection A231"
            "|de|Sensor 1 defekt Prüfe Verbindung A231"
            "|fr|defaut sonde 1 verifier connexion A231"
            "|it|Sens.1 guasto controll. conness. A231 "},
      {270, "|en|custody switch undef check position A270"
            "|de|Schalter undefiniert überprüfe Position A270"
            "|fr|commutateur indefini verifier position A270"
            "|it|Interr. non def. contr. posizione A270 "},
      {271, "|en|reduced accuracy check installation W271"
            "|de|reduz. Genauigkeit Installation prüfen W271"
            "|fr|precision reduit verifier installat. W271"
            "|it|precis. ridotto controll. Installaz. W271 "},
      {272, "|en|electronics defect amplifier A272"
            "|de|Elektronik defekt Verstärker A272"
            "|fr|defaut electron. amplificateur A272"
            "|it|guasto elettron. amplificatore A272 "},
      {273, "|en|reduced accuracy W273"
            "|de|reduz. Genauigkeit W273"
            "|fr|precision reduit W273"
            "|it|precis. ridotto W273 "},
      {274, "|en|reduced accuracy check pipe diameter W274"
            "|de|reduz. Genauigkeit Prüfe Rohr- durchmesser W274"
            "|fr|precision reduit ver. diametre du tube W274"
            "|it|precis. ridotto controll. diametro del tubo guida W274 "},
      {275, "|en|electronics defect factory settings W275"
            "|de|Elektronik defekt Werksabgleich W275"
            "|fr|defaut electron. calibration usine W275"
            "|it|defaut electron. calibrazione di fabbrica W275 "},
      {511, "|en|no factory calibration ch1 W511"
            "|de|kein Werksabgl. vorhanden K1 W511"
            "|fr|pas de reglage usine disponible voie 1 W511"
            "|it|assenza calibr. di fabbrica C1 W511 "},
      {512, "|en|recording of mapping please wait A512"
            "|de|Aufnahme Ausblendung - warten A512"
            "|fr|suppressionen cours attendre A512"
            "|it|registr. mappatura in corso-attendere A512 "},
      {601, "|en|linearisation ch1 curve not monotone W601"
            "|de|Linearisierung K1 Kurve nicht monoton W601"
            "|fr|linearisation voie 1 courbe non monotone W601"
            "|it|Linearizzazione C1 curva non monotona W601 "},
      {611, "|en|less than 2 linearisation points for channel 1 W611"
            "|de|Linearisierungspkt. Anzahl <2 (K1) W611"
            "|fr|linearisation voie 1 moins de 2 points W611"
            "|it|N° punti linearizz. minori di 2 (C1) W611 "},
      {621, "|en|simulation ch. 1 on W621"
            "|de|Simulation K1 eingeschaltet W621"
            "|fr|simulation voie 1 active W621"
            "|it|Simulazione C1 attiva W621 "},
      {641, "|en|no usable echo channel 1 check calibr. E641"
            "|de|kein auswertbares Echo K1 Abgleich prüfen E641"
            "|fr|pas d'echo evaluable en voie 1 verifier calib. E641"
            "|it|mancanza eco per elabor. C1 controll. cali. E641 "},
      {651, "|en|level in safety distance - risk of overspill E651"
            "|de|Sicherheitsabst. erreicht Überfüllgefahr E651"
            "|fr|distance de securite atteinte danger debord. E651"
            "|it|Raggiunta distanza di sicurezza Pericolo tracim E651 "},
      {671, "|en|linearisation ch1 not complete, not usable A671"
            "|de|Linearisation Ch1 nicht vollständig, unbrauchbar A671"
            "|fr|linearistion voie incomplete, inutilisable A671"
            "|it|linearizzaz. C1 non completa, non utilizzabile A671 "},
      {681, "|en|current ch1 out of range W681"
            "|de|Strom Ch1 ausserhalb des Messbereichs W681"
            "|fr|courant voie hors gamme W681"
            "|it|usc. corr. C1 fuori range W681 "},
  };
  // The static outlives every call, so a caller may keep this reference.
  return table;
}

}  // namespace

// Starts from the base steps and appends the caller's steps after them. BuildAttributes applies
// steps in declared order, so the caller's steps run last. A later step of a kind the base already
// set overwrites it: Classes and Handling clear their flags first, and Label replaces the text.
Definition error_variable(std::string label, std::vector<Step> then) {
  // The parameter named label hides the label() helper, which is why the helper is reached as
  // variables::label. The enumeration takes the whole error table, code 0 included.
  Definition def{variables::label(std::move(label)), classes({kReadOnlyClass, kDiagnosticClass}), read_only(),
                 enumerated(2, ErrorTable())};
  // With the default empty then, the definition is just the four base steps.
  def.insert(def.end(), then.begin(), then.end());
  return def;
}

// The present and the previous error (positions 205 and 206).
const std::vector<VariableEntry>& ErrorVariables() {
  // Built on first call. The present error uses the kPresentErrorLabel constant, so any other
  // definition built from that constant shows the same label.
  static const std::vector<VariableEntry> entries = {
      {names::parActualError, error_variable(kPresentErrorLabel)},
      {names::parLastError,
       error_variable(
           "|en|previous error|de|letzter Fehler|fr|dernier defaut|es|letzter Fehler|it|ultimo errore|nl|vorige fout")},
  };
  // A reference to the static vector, valid after the call returns.
  return entries;
}

}  // namespace ddc::variables
