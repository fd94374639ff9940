/*
 * Holds the page's fixed words in four languages and chooses a language for each reader. PageText
 * and PageTexts look keys up in kPageWords and pick the column by the language's position in
 * kPageLanguages, falling back to the first, English, column for any language not listed there.
 * OfferedLanguages puts kEnglish first and adds the description's own languages. PreferredLanguage
 * then picks, from the offered ones, the language a header in the Accept-Language form weights
 * highest, or kEnglish when none matches. All tables are constant and searched linearly; nothing
 * is cached between calls.
 */
#include "page_texts.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "text_helpers.h"
#include "texts.h"

namespace ddc::tool {

namespace {

// One word in the host's languages, in the order of kPageLanguages.
struct PageWord {
  // Matched exactly, spaces and case included, so keys such as "unlocked with service rights" must
  // be looked up word for word. With duplicate keys, the first row wins.
  std::string_view key;
  // The array is sized from kPageLanguages. A row giving fewer words leaves the last ones as empty
  // views, and a row giving more fails to compile. Braced names such as {file} or {count} are
  // returned as they stand; nothing in this file fills them in.
  std::string_view words[std::size(kPageLanguages)];
};

// clang-format off
constexpr PageWord kPageWords[] = {
    // navigation and buttons
    {"menus",              {"Menus", "Menüs", "Menus", "Menu"}},
    {"methods",            {"Methods", "Methoden", "Méthodes", "Metodi"}},
    {"table",              {"Linearisation table", "Linearisierungstabelle", "Table de linéarisation", "Tabella di linearizzazione"}},
    {"language",           {"Language", "Sprache", "Langue", "Lingua"}},
    {"set",                {"Set", "Setzen", "Appliquer", "Imposta"}},
    {"refresh",            {"Refresh", "Aktualisieren", "Actualiser", "Aggiorna"}},
    {"run",                {"Run", "Ausführen", "Exécuter", "Esegui"}},
    {"abort",              {"Abort", "Abbrechen", "Interrompre", "Interrompi"}},
    {"help",               {"Help", "Hilfe", "Aide", "Guida"}},
    {"read_table",         {"Read from device", "Vom Gerät lesen", "Lire de l'appareil", "Leggi dal dispositivo"}},
    {"write_table",        {"Write to device", "Zum Gerät schreiben", "Écrire dans l'appareil", "Scrivi nel dispositivo"}},
    {"import_csv",         {"Import CSV", "CSV importieren", "Importer CSV", "Importa CSV"}},
    {"export_csv",         {"Export CSV", "CSV exportieren", "Exporter CSV", "Esporta CSV"}},
    {"confirm",            {"Write anyway", "Trotzdem schreiben", "Écrire quand même", "Scrivi comunque"}},
    {"cancel",             {"Cancel", "Abbrechen", "Annuler", "Annulla"}},
    {"enter",              {"Enter", "Übernehmen", "Valider", "Conferma"}},
    {"close",              {"Close", "Schließen", "Fermer", "Chiudi"}},
    {"save_config",        {"Save configuration", "Konfiguration speichern", "Enregistrer la configuration", "Salva configurazione"}},
    {"compare_file",       {"Compare with file", "Mit Datei vergleichen", "Comparer avec un fichier", "Confronta con file"}},
    {"load_into_device",   {"Load into device", "In das Gerät laden", "Charger dans l'appareil", "Carica nel dispositivo"}},
    {"report",             {"Report", "Bericht", "Rapport", "Rapporto"}},
    // the device's identity
    {"identity_tag",       {"tag {tag}", "Messstelle {tag}", "repère {tag}", "tag {tag}"}},
    {"identity_device_id", {"device id {id}", "Geräte-ID {id}", "ID d'appareil {id}", "ID dispositivo {id}"}},
    // item states
    {"writable",           {"writable", "schreibbar", "modifiable", "scrivibile"}},
    {"read_only",          {"read only", "nur lesbar", "lecture seule", "sola lettura"}},
    {"not_valid",          {"not valid", "nicht gültig", "non valide", "non valido"}},
    {"live",               {"live", "live", "en direct", "in tempo reale"}},
    {"needs_unlock",       {"needs an unlock code", "braucht einen Freigabecode", "demande un code de déverrouillage", "richiede un codice di sblocco"}},
    {"done",               {"done", "fertig", "terminé", "completato"}},
    {"run_lost",           {"the run could not be followed", "der Ablauf konnte nicht verfolgt werden", "le déroulement n'a pas pu être suivi", "non è stato possibile seguire l'esecuzione"}},
    // the status bar
    {"status",             {"Status", "Status", "État", "Stato"}},
    {"device",             {"Device", "Gerät", "Appareil", "Dispositivo"}},
    {"link",               {"Link", "Verbindung", "Liaison", "Collegamento"}},
    {"tag",                {"Tag", "Messstellenbezeichnung", "Repère", "Tag"}},
    {"access",             {"Access", "Zugriff", "Accès", "Accesso"}},
    {"error",              {"Error", "Fehler", "Défaut", "Errore"}},
    {"interval",           {"Interval (s)", "Intervall (s)", "Intervalle (s)", "Intervallo (s)"}},
    {"refreshed",          {"Last refresh", "Zuletzt aktualisiert", "Dernière actualisation", "Ultimo aggiornamento"}},
    {"no_error",           {"no error", "kein Fehler", "aucun défaut", "nessun errore"}},
    {"status_ok",          {"no status bit set", "kein Statusbit gesetzt", "aucun bit d'état", "nessun bit di stato"}},
    {"locked",             {"locked", "verriegelt", "verrouillé", "bloccato"}},
    {"unlocked",           {"unlocked", "entriegelt", "déverrouillé", "sbloccato"}},
    {"unlocked with service rights", {"unlocked with service rights", "entriegelt mit Servicerechten", "déverrouillé avec droits de service", "sbloccato con diritti di servizio"}},
    {"unlocked with debug rights",   {"unlocked with debug rights", "entriegelt mit Debugrechten", "déverrouillé avec droits de débogage", "sbloccato con diritti di debug"}},
    {"service view",       {"service view", "Serviceansicht", "vue de service", "vista di servizio"}},
    {"field device malfunction", {"field device malfunction", "Gerätestörung", "défaillance de l'appareil", "guasto del dispositivo"}},
    {"configuration changed",    {"configuration changed", "Konfiguration geändert", "configuration modifiée", "configurazione modificata"}},
    {"cold start",               {"cold start", "Kaltstart", "démarrage à froid", "avvio a freddo"}},
    {"more status available",    {"more status available", "weiterer Status verfügbar", "plus d'état disponible", "altro stato disponibile"}},
    {"loop current fixed",       {"loop current fixed", "Schleifenstrom fest", "courant de boucle fixe", "corrente di loop fissa"}},
    {"loop current saturated",   {"loop current saturated", "Schleifenstrom gesättigt", "courant de boucle saturé", "corrente di loop saturata"}},
    {"non-PV out of limits",     {"non-PV out of limits", "Nicht-PV außerhalb der Grenzen", "non-PV hors limites", "non-PV fuori limiti"}},
    {"PV out of limits",         {"PV out of limits", "PV außerhalb der Grenzen", "PV hors limites", "PV fuori limiti"}},
    // the table editor
    {"point",              {"point", "Punkt", "point", "punto"}},
    {"levels_not_rising",  {"the levels do not rise strictly", "die Füllhöhen steigen nicht streng", "les niveaux ne croissent pas strictement", "i livelli non crescono strettamente"}},
    {"volumes_falling",    {"the volume falls while the level rises", "das Volumen fällt bei steigender Füllhöhe", "le volume baisse quand le niveau monte", "il volume cala mentre il livello sale"}},
    {"points_written",     {"points written", "Punkte geschrieben", "points écrits", "punti scritti"}},
    {"level",              {"level", "Füllhöhe", "niveau", "livello"}},
    {"volume",             {"volume", "Volumen", "volume", "volume"}},
    {"reading",            {"reading", "wird gelesen", "lecture", "lettura"}},
    {"writing",            {"writing", "wird geschrieben", "écriture", "scrittura"}},
    {"importing",          {"importing", "wird importiert", "importation", "importazione"}},
    {"exporting",          {"exporting", "wird exportiert", "exportation", "esportazione"}},
    {"table_read",         {"read from the device", "vom Gerät gelesen", "lu depuis l'appareil", "letto dal dispositivo"}},
    {"table_written",      {"written to the device", "zum Gerät geschrieben", "écrit dans l'appareil", "scritto nel dispositivo"}},
    {"imported",           {"imported {file}", "{file} importiert", "{file} importé", "{file} importato"}},
    {"exported",           {"exported {file}", "{file} exportiert", "{file} exporté", "{file} esportato"}},
    // saving, comparing and loading a configuration, the report
    {"saving",             {"saving", "wird gespeichert", "enregistrement", "salvataggio"}},
    {"comparing",          {"comparing", "wird verglichen", "comparaison", "confronto"}},
    {"planning",           {"planning", "wird geplant", "planification", "pianificazione"}},
    {"loading",            {"loading", "wird geladen", "chargement", "caricamento"}},
    {"making_report",      {"making the report", "Bericht wird erstellt", "création du rapport", "creazione del rapporto"}},
    {"saved",              {"saved {file}", "{file} gespeichert", "{file} enregistré", "{file} salvato"}},
    {"compared_title",     {"{file} (file) compared with the device", "{file} (Datei) mit dem Gerät verglichen", "{file} (fichier) comparé à l'appareil", "{file} (file) confrontato con il dispositivo"}},
    {"device_holds_file",  {"the device holds what the file holds", "das Gerät enthält, was die Datei enthält", "l'appareil contient ce que contient le fichier", "il dispositivo contiene ciò che contiene il file"}},
    {"device_differs",     {"the device differs from {file}", "das Gerät weicht von {file} ab", "l'appareil diffère de {file}", "il dispositivo differisce da {file}"}},
    {"none",               {"(none)", "(keiner)", "(aucun)", "(nessuno)"}},
    {"no_table_in_use",    {"(no table in use)", "(keine Tabelle in Gebrauch)", "(aucune table utilisée)", "(nessuna tabella in uso)"}},
    {"head_variable",      {"variable", "Variable", "variable", "variabile"}},
    {"head_file",          {"file", "Datei", "fichier", "file"}},
    {"head_device",        {"device", "Gerät", "appareil", "dispositivo"}},
    {"head_step",          {"step", "Schritt", "étape", "passo"}},
    {"head_device_now",    {"device now", "Gerät jetzt", "appareil actuel", "dispositivo ora"}},
    {"head_table_point",   {"table point", "Tabellenpunkt", "point de la table", "punto della tabella"}},
    {"head_file_points",   {"file (level / volume)", "Datei (Füllhöhe / Volumen)", "fichier (niveau / volume)", "file (livello / volume)"}},
    {"head_device_points", {"device (level / volume)", "Gerät (Füllhöhe / Volumen)", "appareil (niveau / volume)", "dispositivo (livello / volume)"}},
    {"identity_never_loaded", {"identity values, never loaded:", "Identitätswerte, werden nie geladen:", "valeurs d'identité, jamais chargées :", "valori di identità, mai caricati:"}},
    {"equal",              {"equal", "gleich", "identique", "uguale"}},
    {"in_file",            {"in the file: {value}", "in der Datei: {value}", "dans le fichier : {value}", "nel file: {value}"}},
    {"load_title",         {"Load {file} into the device", "{file} in das Gerät laden", "Charger {file} dans l'appareil", "Carica {file} nel dispositivo"}},
    {"the_table",          {"the table", "die Tabelle", "la table", "la tabella"}},
    {"nothing_to_write",   {"nothing to write", "nichts zu schreiben", "rien à écrire", "niente da scrivere"}},
    {"not_loaded",         {"not loaded: {name}: {why}", "nicht geladen: {name}: {why}", "non chargé : {name} : {why}", "non caricato: {name}: {why}"}},
    {"locked_until_unlocked", {"locked: {name} is taken only at an unlock code", "verriegelt: {name} wird nur mit einem Freigabecode übernommen", "verrouillé : {name} n'est accepté qu'avec un code de déverrouillage", "bloccato: {name} viene accettato solo con un codice di sblocco"}},
    {"enter_code_first",   {"enter the unlock code first", "zuerst den Freigabecode eingeben", "saisissez d'abord le code de déverrouillage", "inserire prima il codice di sblocco"}},
    {"confirm_load",       {"the plan: confirm to load", "der Plan: zum Laden bestätigen", "le plan : confirmez pour charger", "il piano: confermare per caricare"}},
    {"loaded_title",       {"{file} loaded; the device read back and compared with the file", "{file} geladen; das Gerät zurückgelesen und mit der Datei verglichen", "{file} chargé ; l'appareil relu et comparé au fichier", "{file} caricato; il dispositivo riletto e confrontato con il file"}},
    {"wrote_one",          {"wrote 1 value", "1 Wert geschrieben", "1 valeur écrite", "1 valore scritto"}},
    {"wrote_many",         {"wrote {count} values", "{count} Werte geschrieben", "{count} valeurs écrites", "{count} valori scritti"}},
    {"wrote_one_table",    {"wrote 1 value and the table", "1 Wert und die Tabelle geschrieben", "1 valeur et la table écrites", "1 valore e la tabella scritti"}},
    {"wrote_many_table",   {"wrote {count} values and the table", "{count} Werte und die Tabelle geschrieben", "{count} valeurs et la table écrites", "{count} valori e la tabella scritti"}},
    {"differences_left",   {"differences left", "Unterschiede verbleiben", "des différences subsistent", "restano differenze"}},
    {"report_blocked",     {"the browser blocked the report's window", "der Browser hat das Fenster des Berichts blockiert", "le navigateur a bloqué la fenêtre du rapport", "il browser ha bloccato la finestra del rapporto"}},
    {"report_open",        {"the report is open in a window of its own", "der Bericht ist in einem eigenen Fenster geöffnet", "le rapport est ouvert dans sa propre fenêtre", "il rapporto è aperto in una finestra propria"}},
    // the login
    {"password",           {"Password", "Passwort", "Mot de passe", "Password"}},
    {"log_in",             {"Log in", "Anmelden", "Se connecter", "Accedi"}},
    {"log_out",            {"Log out", "Abmelden", "Se déconnecter", "Esci"}},
    {"role_operator",      {"operator", "Bediener", "opérateur", "operatore"}},
    {"role_viewer",        {"viewer", "Betrachter", "observateur", "osservatore"}},
    {"viewer_reads_only",  {"A viewer reads only: log in as the operator to change the device",
                            "Ein Betrachter liest nur: als Bediener anmelden, um das Gerät zu ändern",
                            "Un observateur lit seulement : se connecter comme opérateur pour modifier l'appareil",
                            "Un osservatore legge soltanto: accedere come operatore per modificare il dispositivo"}},
};
// clang-format on

constexpr std::pair<std::string_view, std::string_view> kLanguageNames[] = {
    {"en", "English"}, {"de", "Deutsch"}, {"fr", "Français"}, {"it", "Italiano"}, {"es", "Español"},
    {"nl", "Nederlands"}, {"pt", "Português"}, {"sv", "Svenska"}, {"da", "Dansk"}, {"pl", "Polski"},
};

// The description marks texts of its own with kt; no reader picks it as a language.
constexpr std::string_view kDescriptionOwnCode = "kt";

// Only exact entries of kPageLanguages match. Anything else, including a region tag such as
// "de-CH" or an empty string, gives 0, the first column.
std::size_t LanguageIndex(std::string_view lang) {
  const auto found = std::find(std::begin(kPageLanguages), std::end(kPageLanguages), lang);
  // The position found in kPageLanguages is also the word's column in every PageWord row.
  return found == std::end(kPageLanguages) ? 0 : static_cast<std::size_t>(found - std::begin(kPageLanguages));
}

// "de-CH;q=0.9" as its language "de" and weight 0.9; a weight that does not read is 0.
std::pair<std::string, double> Weighted(std::string_view range) {
  // Without a parameter, the weight is 1. Once a ';' is found, the weight drops to 0 and stays
  // there unless a "q=" value parses. Examples: "fr" gives ("fr", 1); "de-CH;q=0.9" gives ("de",
  // 0.9); "en;level=1" and "en;q=x" give ("en", 0).
  double weight = 1;
  if (const auto semicolon = range.find(';'); semicolon != std::string_view::npos) {
    // The parameter is trimmed of kWhiteSpace first, so "de; q=0.8" still reads its weight.
    auto parameter = Trimmed(range.substr(semicolon + 1), kWhiteSpace);
    range = range.substr(0, semicolon);
    weight = 0;
    // from_chars leaves weight at 0 when nothing parses, and stops at the first character it
    // cannot read, so "q=0.5x" gives 0.5.
    if (parameter.starts_with("q=")) std::from_chars(parameter.data() + 2, parameter.data() + parameter.size(), weight);
  }
  // Everything from the first hyphen on is dropped; with no hyphen, find gives npos and the whole
  // range is kept. "*" stays "*" and matches only if it is offered.
  auto tag = std::string(Trimmed(range.substr(0, range.find('-')), kWhiteSpace));
  // Lowercasing lets "DE-ch" match an offered "de". The lambda takes unsigned char so that tolower
  // never receives a negative value.
  std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::tolower(c); });
  return {tag, weight};
}

}  // namespace

// An unknown key returns the key itself, so a missing row shows its key on the page rather than
// nothing.
std::string PageText(std::string_view key, std::string_view lang) {
  const auto word = std::find_if(std::begin(kPageWords), std::end(kPageWords),
                                 [&](const PageWord& w) { return w.key == key; });
  return std::string(word == std::end(kPageWords) ? key : word->words[LanguageIndex(lang)]);
}

// Every word for one language, as a key-to-word object in table order, since Json keeps insertion
// order. An unknown language gives the English column, as in PageText.
Json PageTexts(std::string_view lang) {
  Json texts = Json::object();
  // A duplicate key would overwrite the earlier word here, unlike PageText, where the first row
  // wins.
  for (const auto& word : kPageWords) texts[std::string(word.key)] = word.words[LanguageIndex(lang)];
  return texts;
}

// A tag not in kLanguageNames is returned as given, so "ja" shows as "ja".
std::string LanguageName(std::string_view tag) {
  for (const auto& [known, name] : kLanguageNames)
    if (known == tag) return std::string(name);
  return std::string(tag);
}

// kEnglish always comes first, even when the description does not have it. kDescriptionOwnCode and
// repeats are dropped, and the description's order is kept. Example: {"de", "kt", "de", "fr"}
// gives {kEnglish, "de", "fr"}.
std::vector<std::string> OfferedLanguages(const std::vector<std::string>& description_languages) {
  std::vector<std::string> offered = {std::string(kEnglish)};
  for (const auto& lang : description_languages)
    if (lang != kDescriptionOwnCode && std::find(offered.begin(), offered.end(), lang) == offered.end())
      offered.push_back(lang);
  return offered;
}

// Returns kEnglish when the header is empty or nothing offered matches, even if the header never
// names English. The strict > keeps the earlier of two equal weights, and a weight of 0 never
// wins.
std::string PreferredLanguage(std::string_view header, const std::vector<std::string>& offered) {
  std::string best(kEnglish);
  double best_weight = 0;
  for (std::size_t start = 0; start < header.size();) {
    // At the last range, find gives npos and min clamps it to the header's end. start then passes
    // the size and the loop ends.
    const auto end = std::min(header.find(',', start), header.size());
    const auto [tag, weight] = Weighted(header.substr(start, end - start));
    // Example: with "fr;q=0.5, de-CH, de;q=0.9" and "de" and "fr" offered, "fr" wins at 0.5, then
    // "de" at 1, and the later "de" at 0.9 does not beat it. The result is "de". An empty piece
    // such as the one between ",," gives an empty tag that is not offered, so it is skipped.
    if (weight > best_weight && std::find(offered.begin(), offered.end(), tag) != offered.end()) {
      best = tag;
      best_weight = weight;
    }
    // Moves past the comma; leading spaces in the next range are removed by Weighted's trimming.
    start = end + 1;
  }
  return best;
}

}  // namespace ddc::tool
