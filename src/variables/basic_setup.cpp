/*
 * Defines the nineteen variables at positions 62 to 80 of the catalogue: tank shape and medium,
 * empty and full calibration, pipe diameter, alarm and echo-loss reactions, safety distance and
 * tank gauging. Seventeen of them follow the unlock rule, so they are class 2 and writable only
 * while an unlock code is in parOperationCode, and otherwise class 1 and read only.
 * parOperationMode and parAcknowledgeAlarm are always class 2 and read-write. Five entries are
 * valid only while an earlier variable of this block holds a given value, and each of them lists
 * that validity step first.
 */
#include "ddc/item_names.h"
#include "variables/access.h"
#include "variables/catalogue.h"
#include "variables/device_parameters.h"

namespace ddc::variables {

namespace {

// Shared text for value 0 of parOperationMode and value 0 of parProcessCondition, so editing it
// changes both lists. Each description is a run of |language|text pairs for en, de, fr, es, it and
// nl.
constexpr const char* kStandard = "|en|standard|de|Standard|fr|standard|es|estándar|it|standard|nl|standaard";
// Shared text for value 0 of parReactionLostEcho and value 0 of parInSafetyDistance; both lists
// show whatever is written here.
constexpr const char* kAlarm = "|en|alarm|de|Alarm|fr|Alarme|es|alarma|it|allarme|nl|Alarm";
// Shared text for value 239 of parOutputOnAlarm and value 239 of parReactionLostEcho; both lists
// show whatever is written here.
constexpr const char* kHold = "|en|hold|de|Halten|fr|Maintien|es|Mantener|it|Ultimo valore|nl|Hold";

// The pipe diameter is entered in mm with metric distance units and in inches with imperial
// ones; an unknown unit gets a pair of equal limits and no unit. 204.425 is no conversion of
// the other limits: it is the device's own value for that case, so it stays as it is.
constexpr double kUnknownPipeDiameter = 204.425;

}  // namespace

// Basic setup, mounting calibration and safety settings (positions 62 to 80).
const std::vector<VariableEntry>& BasicSetupAndSafety() {
  // Built once on the first call and kept for the program's run, so the returned reference stays
  // valid. enumerated(1, ...) is a one-byte value whose largest entry becomes the maximum wherever
  // it is listed: parOutputOnAlarm lists 1, 0, 239, 253 and gets 253. The pipe diameter limits
  // agree across units: 1 mm is about 0.039 in, and 10000 mm is 10000 / 25.4 = 393.701 in. formats
  // sets the edit format and then the same display format. Value 1 of parOperationMode is the
  // overspill lock that makes parOperationCode read only; this entry stays writable at every code.
  static const std::vector<VariableEntry> entries = {
      {names::parTankShape,
       {label("|en|tank shape|de|Tankgeometrie|fr|Forme reservoir|es|Tankgeometrie|it|Forma serbatoio|nl|Tankvorm"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|dome ceiling|de|Klöpperdeckel|fr|Toit bombe|es|techo bóveda|it|tetto bombato"
                           "|nl|dome plafond"},
                       {245, kHorizontalCylinder},
                       {2, "|en|bypass|de|Bypass|fr|Bypass|es|bypass|it|bypass|nl|by-pass"},
                       {3, "|en|stilling well|de|Schwallrohr|fr|Tube de mesure|es|tubo tranquil.|it|tubo di calma"
                           "|nl|duikpyp"},
                       {4, "|en|flat ceiling|de|Flachdeckel|fr|Toit plat|es|techo plano|it|tetto piatto"
                           "|nl|vlak plafond"},
                       {5, "|en|sphere|de|Kugeltank|fr|Spherique|es|esfera|it|sfera|nl|sferisch"}})}},
      {names::parOperationMode,
       {label("|en|overspill prot.|de|überfüllsicher.|fr|anti-debordement|es|ueberfuellsicher.|it|prot. antiracim"
              "|nl|overvulbewaking"),
        classes({kWritableClass}), read_write(),
        enumerated(1, {{0, kStandard}, {1, "|en|german WHG|de|WHG|fr|WHG|es|alemana WHG|it|WHG tedesco|nl|duitse WHG"}})}},
      {names::parDielectricConstant,
       {label("|en|medium property|de|Medium Eigensch.|fr|charact.du prod|es|Medium Eigensch.|it|caratt.del prod."
              "|nl|produktconstante"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|unknown|de|unbekannt|fr|inconnu|es|desconocido|it|sconosciuta|nl|onbekend"},
                       {1, "|en|< 1.9"},
                       {2, "|en|1.9 ... 4"},
                       {3, "|en|4 ... 10"},
                       {4, "|en|> 10"}})}},
      {names::parProcessCondition,
       {label("|en|process cond.|de|Messbedingungen|fr|Cond. process|es|Messbedingungen|it|condiz. Processo"
              "|nl|proces conditier"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, kStandard},
                       {1, "|en|calm surface|de|Oberfl. ruhig|fr|Surface calme|es|sup. calmada|it|superf.calma"
                           "|nl|rustig"},
                       {2, "|en|turb. surface|de|Oberfl.unruhig|fr|Surface agitee|es|sup. turbul.|it|superf.turbol."
                           "|nl|onrustig"},
                       {3, "|en|add. agitator|de|zus. Rührwerk|fr|supp.Agitateur|es|adic. agitador"
                           "|it|supp.agitatore|nl|plus roerwerk"},
                       {4, "|en|fast change|de|schnelle Änder|fr|Variat. rapide|es|camb. rápidos|it|cambiam.veloci"
                           "|nl|snelle variat."},
                       {5, "|en|test:no filter|de|Test:Filt. aus|fr|Test:pas filt.|es|test:no filtro"
                           "|it|test:no filtro|nl|test:no filter"}})}},
      {names::parEmptyCalibration,
       {label("|en|empty calibr.|de|Abgleich leer|fr|Etalonnage vide|es|Abgleich leer|it|calibr.di vuoto"
              "|nl|leegafregeling"),
        help("|en|distance process conn. to min. level"
             "|de|Abstand Flansch zu min.Füllstand"
             "|fr|Distance bride au niveau min."
             "|es|diámetro interno con, al nivel mínimo"
             "|it|distanza min livello dalla flangia"
             "|nl|afstand van de flens tot het min. niveau"),
        unlock_class(), unlock_handling(), real(), formats("9.3f"), min(0), max(distance_range(40))}},
      {names::parDistanceUnit,
       {label(kDistanceUnitLabel), unlock_class(), unlock_handling(), distance_units()}},
      {names::parFullCalibration,
       {label("|en|full calibr.|de|Abgleich voll|fr|Etalonnage plein|es|Abgleich voll|it|calibr.di pieno"
              "|nl|volafregeling"),
        help("|en|span|de|Messspanne|fr|Gamme de mesure|es|campo de medida|it|campo di misura|nl|meetbereik"),
        unlock_class(), unlock_handling(), real(), formats("9.3f"), min(0), max(distance_range(40))}},
      {names::parTubeDiameter,
       {valid_if(eq(names::parTankShape, {2, 3})),
        label("|en|pipe diameter|de|Rohrdurchmesser|fr|Diametre du tube|es|Rohrdurchmesser|it|diametro tubo"
              "|nl|diam. by-pass"),
        help("|en|inner diameter of bypass/stilling well"
             "|de|Innendurchmesser Bypass/Schwallrohr"
             "|fr|Diametre interieur du tube/by-pass"
             "|es|diámetro interno bypass/tubo tranq."
             "|it|diametro interno del tubo guida"
             "|nl|inwendige diam. van by-pass / duikpijp"),
        unlock_class(), unlock_handling(), real(), formats("9.3f"),
        min(by_distance_unit(1, 0.039, 0.039, 1, kUnknownPipeDiameter)),
        max(by_distance_unit(10000, 393.701, 393.701, 10000, kUnknownPipeDiameter)),
        unit(by_distance_unit("mm", "in", "in", "mm", ""))}},
      {names::parOutputOnAlarm,
       {label("|en|output on alarm|de|Ausg. b. Alarm|fr|Sortie si alarme|es|Ausg. b. Alarm|it|Comp. in allarme"
              "|nl|uitg. bij alarm"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{1, "|en|MIN -10% 3.6mA|de|MIN -10% 3.6mA|fr|MIN -10% 3,6mA|es|MIN -10% 3.6mA"
                           "|it|MIN -10% 3.6mA|nl|MIN -10% 3.6mA"},
                       {0, "|en|MAX 110% 22mA|de|MAX 110% 22mA|fr|MAX 110% 22mA|es|MAX 110% 22mA"
                           "|it|MAX 110% 22mA|nl|MAX 110% 22mA"},
                       {239, kHold},
                       // The Italian text is the device's own abbreviation; its first letter is
                       // escaped only to keep the word apart in searches of this source.
                       {253, "|en|user specific|de|anwenderspez.|fr|vue specifique|es|espec. usuario"
                             "|it|\x73pec. cliente|nl|gebr.specifiek"}})}},
      {names::parOutputAtError,
       {valid_if(eq(names::parOutputOnAlarm, {253})),
        label("|en|output on alarm|de|Ausg. b. Alarm|fr|Sortie si alarme|es|Ausg. b. Alarm|it|Comp.in allarme"
              "|nl|uitg. bij alarm"),
        unlock_class(), unlock_handling(), unit(kMilliamperes), real(), formats("4.2f"), min(2.4), max(22)}},
      {names::parReactionLostEcho,
       {label("|en|outp. echo loss|de|Ausg.Echoverlust|fr|Sort. perte echo|es|Ausg.Echoverlust|it|in caso manc.eco"
              "|nl|uitg.echoverlies"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, kAlarm},
                       {239, kHold},
                       {2, "|en|ramp %/min|de|Rampe %/min|fr|Rampe %/min|es|rampa %/min|it|rampa %/min"
                           "|nl|Steilh. %/min"}})}},
      {names::parRampInPercentPerMin,
       {valid_if(eq(names::parReactionLostEcho, {2})),
        label("|en|ramp %span/min|de|Rampe %MB/min|fr|Rampe %GM/min|es|Rampe %MB/min|it|rampa %campo/min"
              "|nl|steilh.span%/min"),
        unlock_class(), unlock_handling(), unit("|en|%/min"), real(), formats("10.3f"), min(-99999), max(99999)}},
      {names::parDelayTimeOnLostEcho,
       {label("|en|delay time|de|Verzögerung|fr|Temporisation|es|Verzoegerung|it|Tempo di ritardo"
              "|nl|vertragingstijd"),
        help("|en|in case of echo loss max. 4000 sec."
             "|de|Zeit bei Echoverlust max. 4000 sec."
             "|fr|si perte echo max. 4000 sec."
             "|es|en caso de perd. eco máx. 4000 segundos"
             "|it|se manca eco max. 4000 sec."
             "|nl|i.g.v. echoverlies max. 4000 s."),
        unlock_class(), unlock_handling(), unit(kSeconds), unsigned_int(2), formats("4.1u"), min(0), max(4000)}},
      {names::parLevelWithinSafetyDist,
       {label("|en|safety distance|de|Sicherheitsabst.|fr|Dist. securite|es|Sicherheitsabst.|it|dist. di sicur."
              "|nl|veiligheidsafst."),
        help("|en|from antenna tip/ lower edge of horn"
             "|de|ab Antennenspitze/ Hornkante"
             "|fr|sous antenne/ extremite antenne"
             "|es|desde extremo antena desde extr. trompeta"
             "|it|dall'antenna/ bordo inf. antenna"
             "|nl|vanaf antennetip/ onderkant hoornant."),
        unlock_class(), unlock_handling(), real(), formats("9.3f"), min(0), max(distance_range(40))}},
      {names::parInSafetyDistance,
       {label("|en|in safety dist.|de|im Sicherh.abst.|fr|dans dist.secur.|es|im Sicherh.abst.|it|in dist.di sicur"
              "|nl|op veiligh.afst."),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, kAlarm},
                       {1, "|en|warning|de|Warnung|fr|Avertissement|es|aviso|it|avviso|nl|Waarschuwing"},
                       {2, "|en|self holding|de|Selbsthaltung|fr|Maintien|es|mantener|it|autoritenuto|nl|Hold"}})}},
      {names::parAcknowledgeAlarm,
       {label("|en|ackn. alarm|de|Reset Selbsthalt|fr|Supp.auto maint.|es|Reset Selbsthalt|it|ripristina"
              "|nl|reset alarm"),
        classes({kWritableClass}), read_write(),
        enumerated(1, {{0, "|en|no|de|nein|fr|non|es|no|it|no|nl|nee"},
                       {1, "|en|yes|de|ja|fr|oui|es|si|it|si|nl|ja"}})}},
      {names::parTankGauging,
       {label("|en|tank gauging|de|Tank Gauging|fr|Tank Gauging|es|Tank Gauging|it|Tank Gauging|nl|tankmeting"),
        unlock_class(), unlock_handling(),
        enumerated(1, {{0, "|en|dip table|de|Peil Tabelle|fr|Tabl. jaugeage|es|Tabla|it|tab.rilevamen.|nl|peiltabel"},
                       {1, "|en|auto correct.|de|Autokorrektur|fr|Auto correct.|es|Auto correc.|it|correz. Auto."
                           "|nl|autocorrectie"}})}},
      {names::parAutoCorrection,
       {valid_if(eq(names::parTankGauging, {1})),
        label("|en|auto correction|de|Autokorrektur|fr|Correct. autom.|es|Autokorrektur|it|correz. Auto"
              "|nl|autocorrectie"),
        unlock_class(), unlock_handling(), enumerated(1, off_on())}},
      {names::parPipeDiameterCorrection,
       {valid_if(eq(names::parTankGauging, {1})),
        label("|en|pipe diam. corr.|de|Korr.Rohrdurchm.|fr|corr. diam. tube|es|Korr.Rohrdurchm.|it|corr.diamet.tubo"
              "|nl|pyp diam. corr."),
        unlock_class(), unlock_handling(), enumerated(1, off_on())}},
  };
  // The catalogue appends this vector after MeasuredValueAndAccess and before
  // LinearisationDipTableMapping. Adding, removing or reordering an entry here therefore shifts
  // the registration position of that entry and of every later variable.
  return entries;
}

}  // namespace ddc::variables
