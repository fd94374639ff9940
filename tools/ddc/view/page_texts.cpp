#include "page_texts.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "texts.h"

namespace ddc::tool {

namespace {

// One word in the host's languages, in the order of kPageLanguages.
struct PageWord {
  std::string_view key;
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
    // item states
    {"writable",           {"writable", "schreibbar", "modifiable", "scrivibile"}},
    {"read_only",          {"read only", "nur lesbar", "lecture seule", "sola lettura"}},
    {"not_valid",          {"not valid", "nicht gültig", "non valide", "non valido"}},
    {"live",               {"live", "live", "en direct", "in tempo reale"}},
    {"needs_unlock",       {"needs an unlock code", "braucht einen Freigabecode", "demande un code de déverrouillage", "richiede un codice di sblocco"}},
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
    // the login
    {"password",           {"Password", "Passwort", "Mot de passe", "Password"}},
    {"log_in",             {"Log in", "Anmelden", "Se connecter", "Accedi"}},
    {"log_out",            {"Log out", "Abmelden", "Se déconnecter", "Esci"}},
    {"role_operator",      {"operator", "Bediener", "opérateur", "operatore"}},
    {"role_viewer",        {"viewer", "Betrachter", "observateur", "osservatore"}},
};
// clang-format on

constexpr std::pair<std::string_view, std::string_view> kLanguageNames[] = {
    {"en", "English"}, {"de", "Deutsch"}, {"fr", "Français"}, {"it", "Italiano"}, {"es", "Español"},
    {"nl", "Nederlands"}, {"pt", "Português"}, {"sv", "Svenska"}, {"da", "Dansk"}, {"pl", "Polski"},
};

// The description marks texts of its own with kt; no reader picks it as a language.
constexpr std::string_view kDescriptionOwnCode = "kt";

std::size_t LanguageIndex(std::string_view lang) {
  const auto found = std::find(std::begin(kPageLanguages), std::end(kPageLanguages), lang);
  return found == std::end(kPageLanguages) ? 0 : static_cast<std::size_t>(found - std::begin(kPageLanguages));
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// "de-CH;q=0.9" as its language "de" and weight 0.9; a weight that does not read is 0.
std::pair<std::string, double> Weighted(std::string_view range) {
  double weight = 1;
  if (const auto semicolon = range.find(';'); semicolon != std::string_view::npos) {
    auto parameter = Trimmed(range.substr(semicolon + 1));
    range = range.substr(0, semicolon);
    weight = 0;
    if (parameter.starts_with("q=")) std::from_chars(parameter.data() + 2, parameter.data() + parameter.size(), weight);
  }
  auto tag = std::string(Trimmed(range.substr(0, range.find('-'))));
  std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::tolower(c); });
  return {tag, weight};
}

}  // namespace

std::string PageText(std::string_view key, std::string_view lang) {
  const auto word = std::find_if(std::begin(kPageWords), std::end(kPageWords),
                                 [&](const PageWord& w) { return w.key == key; });
  return std::string(word == std::end(kPageWords) ? key : word->words[LanguageIndex(lang)]);
}

Json PageTexts(std::string_view lang) {
  Json texts = Json::object();
  for (const auto& word : kPageWords) texts[std::string(word.key)] = word.words[LanguageIndex(lang)];
  return texts;
}

std::string LanguageName(std::string_view tag) {
  for (const auto& [known, name] : kLanguageNames)
    if (known == tag) return std::string(name);
  return std::string(tag);
}

std::vector<std::string> OfferedLanguages(const std::vector<std::string>& description_languages) {
  std::vector<std::string> offered = {std::string(kEnglish)};
  for (const auto& lang : description_languages)
    if (lang != kDescriptionOwnCode && std::find(offered.begin(), offered.end(), lang) == offered.end())
      offered.push_back(lang);
  return offered;
}

std::string PreferredLanguage(std::string_view header, const std::vector<std::string>& offered) {
  std::string best(kEnglish);
  double best_weight = 0;
  for (std::size_t start = 0; start < header.size();) {
    const auto end = std::min(header.find(',', start), header.size());
    const auto [tag, weight] = Weighted(header.substr(start, end - start));
    if (weight > best_weight && std::find(offered.begin(), offered.end(), tag) != offered.end()) {
      best = tag;
      best_weight = weight;
    }
    start = end + 1;
  }
  return best;
}

}  // namespace ddc::tool
