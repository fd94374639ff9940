// What lets a user find the device's parts without the README: the top-level menus and the
// methods a user runs, the status at a glance, help in plain words, the host's own words in four
// languages, the table editor's protections, and the API and commands that give them.

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ddc/component.h"
#include "ddc/item_names.h"
#include "host/reference_host.h"
#include "tool_process.h"
#include "tools/ddc/serve/configurator.h"
#include "tools/ddc/serve/serve.h"
#include "tools/ddc/serve/web_files.h"
#include "tools/ddc/view/access_levels.h"
#include "tools/ddc/view/item_help.h"
#include "tools/ddc/view/navigation.h"
#include "tools/ddc/view/page_texts.h"
#include "tools/ddc/view/status_bar.h"
#include "tools/ddc/view/table_csv.h"
#include "tools/ddc/view/write_check.h"

namespace ddc_usability_test {

namespace {

using namespace ddc::tool;
using ddc::host::DDValue;
namespace names = ddc::names;

// Tests that a user can find and use the device's parts from the tool's own output. They cover top
// menus and user methods, the decoded status, help and refusal texts, the page words in each
// language, and table CSV reading and curve checks. Most view checks build a fresh OfflineHost per
// test and set variables on its reference host directly. The API tests build an httplib request by
// hand and pass it to Respond with a Configurator, with no socket involved. The command tests
// start ddc processes, and a --state file in a temp folder carries device values from one run to
// the next; kPoints is the table length every table check uses.
constexpr std::size_t kPoints = 32;

struct OfflineHost {
  // Declared before host so the data model exists when host is built from *dm; members are
  // destroyed in reverse order, so host goes first.
  std::unique_ptr<ddc::IDDDataModel> dm = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host{*dm};
};

// --- menus and methods -------------------------------------------------------------------------

TEST(DdcNavigation, TopMenusAreThoseNoOtherMenuContainsInRegistrationOrder) {
  // Thirteen menus, root_menu first; the comment on the list says upload_variables is not listed
  // because menu_Print_Offline holds it.
  OfflineHost offline;
  const std::vector<std::string> expected = {
      "root_menu",   "menuObserveTrend",  "UPLOAD_MENU_DTM",    "__DDC__connection_menu", "menu_Diagnosis",
      "menu_Header", "menu_Print_Online", "menu_Print_Offline", "menu_Reset",             "menu_Lock",
      "menu_Simulation", "INSERT_LANGUAGES_MENU", "LinMenu_00_00"};  // upload_variables: in menu_Print_Offline
  EXPECT_EQ(TopMenus(offline.host), expected) << "the service menu, shown only at a service code, is no top menu";
  // Code 210 is the service-rights level in the access test below; the list must not grow to take
  // in the service menu.
  offline.host.SetValue(names::parOperationCode, std::int64_t{210});
  EXPECT_EQ(TopMenus(offline.host), expected) << "nor at one";
}

TEST(DdcNavigation, UserMethodsAreTheMenusMethodsWithoutThoseRunAsPartOfAnother) {
  OfflineHost offline;
  // Only three methods are expected; helper methods such as abort_WriteTableToDevice_StdLin are
  // left out, which the help test checks by their user_method flag.
  const auto methods = UserMethods(offline.host, "de");
  std::vector<std::string> shown;
  for (const auto& method : methods) shown.push_back(method.name + (method.needs_unlock ? " unlock" : ""));
  EXPECT_EQ(shown, (std::vector<std::string>{"__DDC__ResetCCFMethod", "ReadTableFromDevice_StdLin",
                                             "WriteTableToDevice_StdLin unlock"}));
  // Labels come in the language asked, here German; the help text is expected to share a word with
  // the label.
  EXPECT_EQ(methods.front().label, "Löschen des Konfigurationsmerkers");
  EXPECT_NE(methods.front().help.find("Konfigurationsmerkers"), std::string::npos);
  EXPECT_EQ(methods[1].label, "ReadTableFromDevice_StdLin") << "the name where the description gives no label";
}

// --- the status at a glance --------------------------------------------------------------------

TEST(DdcStatusBar, DecodesTwoStatusBitsAndThePresentErrorInTheLanguageAsked) {
  OfflineHost offline;
  auto& host = offline.host;
  // 0x41 sets two bits (0x01 and 0x40), so exactly two decoded bits are expected, in the order
  // listed below.
  host.SetValue(names::device_status, std::int64_t{0x41});
  host.SetValue(names::parActualError, std::int64_t{101});
  host.SetValue(names::parOperationCode, std::int64_t{210});
  // A zero time_point must print as the epoch in UTC, which shows refreshed is formatted from the
  // given time and not read from the clock.
  const auto status = StatusJson(host, "sim", std::chrono::system_clock::time_point{}, "de");
  EXPECT_EQ(status["access"],
            Json({{"level", "unlocked with service rights"}, {"text", "entriegelt mit Servicerechten"}}));
  const auto& bits = status["device_status"]["bits"];
  ASSERT_EQ(bits.size(), 2u) << status.dump();
  EXPECT_EQ(bits[0]["name"], "configuration changed");
  EXPECT_EQ(bits[0]["text"], "Konfiguration geändert");
  EXPECT_NE(bits[0]["help"].get<std::string>().find("modification"), std::string::npos) << "the description's text";
  EXPECT_EQ(bits[1]["name"], "PV out of limits");
  EXPECT_EQ(status["error"]["code"], 101);
  EXPECT_EQ(status["error"]["text"], "Prüfsummenfehler Totalreset & Neu- abgl. erfordert A101");
  EXPECT_EQ(status["connection"]["link"], "sim");
  EXPECT_EQ(status["refreshed"], "1970-01-01T00:00:00Z");

  // Error 0 is not dropped from the status but reads as "no error", here in English.
  host.SetValue(names::parActualError, std::int64_t{0});
  EXPECT_EQ(StatusJson(host, "sim", {}, "en")["error"]["text"], "no error");
}

TEST(DdcStatusBar, AccessLevelsAreWordsNeverCodes) {
  // Access codes and the words each must map to: 0 and 77 are locked, 100 is unlocked, 210 and 220
  // give service and debug rights, and both 300 and 54321 give the service view.
  const struct {
    std::int64_t code;
    const char* words;
  } cases[] = {{0, "locked"},
               {77, "locked"},
               {100, "unlocked"},
               {210, "unlocked with service rights"},
               {220, "unlocked with debug rights"},
               {300, "service view"},
               {54321, "service view"}};
  OfflineHost offline;
  for (const auto& c : cases) {
    offline.host.SetValue(names::parOperationCode, c.code);
    EXPECT_EQ(AccessWords(offline.host), c.words) << c.code;
  }
}

// --- help and refusals in plain words ----------------------------------------------------------

TEST(DdcHelp, TellsTypeLimitsEntriesAndWhoMayWrite) {
  OfflineHost offline;
  auto& host = offline.host;
  // parOperationCode is writable at every level, so a locked user can still unlock; its limits are
  // 0 to 50000.
  const auto code = HelpJson(host, names::parOperationCode, "en");
  EXPECT_EQ(code["type"], "unsigned integer");
  EXPECT_EQ(code["limits"], Json({{"min", 0}, {"max", 50000}}));
  EXPECT_EQ(code["access"], "writable at every access level");
  // The three access texts rise with the level each variable needs: parTankShape needs unlocked,
  // parHystereseWidth needs service rights, and parMeasuredValue is never writable.
  const auto shape = HelpJson(host, names::parTankShape, "de");
  EXPECT_EQ(shape["label"], "Tankgeometrie");
  EXPECT_EQ(shape["type"], "enumeration");
  EXPECT_EQ(shape["entries"][0], Json({{"value", 0}, {"text", "Klöpperdeckel"}}));
  EXPECT_EQ(shape["access"], "writable when unlocked or with more rights");
  EXPECT_EQ(HelpJson(host, names::parHystereseWidth, "en")["access"],
            "writable when unlocked with service rights or with more rights");
  EXPECT_EQ(HelpJson(host, names::parMeasuredValue, "en")["access"], "read only at every access level");
  EXPECT_TRUE(HelpJson(host, names::parMeasuredValue, "en")["live"]);

  // Methods report whether they are user methods and whether they need unlocking, and names that
  // are not user methods keep user_method false.
  const auto method = HelpJson(host, "WriteTableToDevice_StdLin", "en");
  EXPECT_EQ(method["kind"], "method");
  EXPECT_TRUE(method["user_method"]);
  EXPECT_TRUE(method["needs_unlock"]);
  EXPECT_FALSE(HelpJson(host, "abort_WriteTableToDevice_StdLin", "en")["user_method"]);
  // A menu's entries list its items with kind, name and label in the language asked.
  const auto menu = HelpJson(host, "menu_Lock", "de");
  EXPECT_EQ(menu["entries"],
            Json::parse(R"([{"kind": "variable", "name": "parOperationCode", "label": "Freigabecode"}])"));
  // An unknown name throws Refusal instead of returning an empty document.
  EXPECT_THROW(HelpJson(host, "nothing_of_that_name", "en"), Refusal);
}

TEST(DdcHelp, TheAccessRefusalSaysHowToUnlockWithoutAnyCode) {
  OfflineHost offline;
  auto& host = offline.host;
  // Code 100 only unlocks, while parHystereseWidth needs service rights, so the write must be
  // refused with RefusedNow.
  host.SetValue(names::parOperationCode, std::int64_t{100});
  try {
    CheckedValue(host, names::parHystereseWidth, "1");
    ADD_FAILURE() << "taken";
  } catch (const RefusedNow& refusal) {
    const std::string what = refusal.what();
    EXPECT_NE(what.find("(unlocked); write parOperationCode with an unlock code; see `ddc help parOperationCode`"),
              std::string::npos)
        << what;
    // The refusal names the current level and the variable to write, but no digits of the unlock
    // codes themselves.
    for (const auto* code : {"100", "210", "220"}) EXPECT_EQ(what.find(code), std::string::npos) << what;
  }
}

TEST(DdcHelp, AnUnlockCodeThatUnlocksNothingIsTold) {
  // Only a nonzero code on parOperationCode that reaches no level (77) is reported; 0, a real
  // code, and the same number on another variable are not.
  const struct {
    const char* variable;
    std::int64_t code;
    bool told;
  } cases[] = {{names::parOperationCode, 77, true},
               {names::parOperationCode, 0, false},  // locking on purpose
               {names::parOperationCode, 100, false},
               {names::parOperationCode, 300, false},  // the service view
               {names::parTableNumber, 77, false}};
  for (const auto& c : cases) {
    // A fresh host per case, so each code is judged from the locked start.
    OfflineHost offline;
    offline.host.SetValue(c.variable, c.code);
    EXPECT_EQ(UnlocksNothing(offline.host, c.variable).has_value(), c.told) << c.variable << " " << c.code;
  }
}

// --- the host's own words ----------------------------------------------------------------------

TEST(DdcPageTexts, EveryWordInFourLanguagesAndTheLanguagesInTheirOwnWords) {
  // English is the reference: each language must have exactly as many words as it, and none may be
  // empty.
  const auto english = PageTexts("en");
  for (const auto lang : kPageLanguages) {
    const auto texts = PageTexts(lang);
    ASSERT_EQ(texts.size(), english.size());
    for (const auto& [key, word] : texts.items()) EXPECT_FALSE(word.get<std::string>().empty()) << key << " " << lang;
  }
  EXPECT_EQ(PageText("refresh", "de"), "Aktualisieren");
  EXPECT_EQ(PageText("refresh", "it"), "Aggiorna");
  // nl is not a page language, so the English word comes back.
  EXPECT_EQ(PageText("refresh", "nl"), "Refresh") << "English where the host has no words";
  EXPECT_EQ(LanguageName("de"), "Deutsch");
  EXPECT_EQ(LanguageName("fr"), "Français");
  // Unknown kt is dropped, and the second fr is dropped as a duplicate; the first-seen order is
  // kept.
  EXPECT_EQ(OfferedLanguages({"en", "fr", "de", "kt", "it", "fr"}), (std::vector<std::string>{"en", "fr", "de", "it"}));
}

// The named places of a word ("{file}"), in order of appearance.
std::vector<std::string> PlacesIn(const std::string& word) {
  // Matches each brace-wrapped word name; the list is sorted before returning, so languages that
  // put the places in another order still compare equal.
  static const std::regex place(R"(\{\w+\})");
  std::vector<std::string> places;
  for (auto it = std::sregex_iterator(word.begin(), word.end(), place); it != std::sregex_iterator(); ++it)
    places.push_back(it->str());
  std::sort(places.begin(), places.end());
  return places;
}

TEST(DdcPageTexts, EachLanguageFillsTheSamePlacesAsEnglish) {
  const auto english = PageTexts("en");
  for (const auto lang : kPageLanguages) {
    const auto texts = PageTexts(lang);
    for (const auto& [key, word] : texts.items())
      EXPECT_EQ(PlacesIn(word.get<std::string>()), PlacesIn(english[key].get<std::string>())) << key << " " << lang;
  }
}

// The keys the page asks for: each element's data-text="key" and the quoted keys in the first
// argument of each say(...) call.
std::set<std::string> KeysThePageUses() {
  // Captures the key inside each data-text attribute.
  static const std::regex marked(R"re(data-text="([^"]+)")re");
  // Takes everything after say( up to the first { or ), so quoted strings inside an object
  // argument are not taken as keys.
  static const std::regex said(R"(say\(([^{)]*))");
  static const std::regex quoted(R"('([^']+)')");
  std::set<std::string> keys;
  // Runs pattern over text and hands capture group 1 of each match to found.
  const auto each = [](const std::string& text, const std::regex& pattern, auto&& found) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
      found((*it)[1].str());
  };
  for (const auto& file : WebFiles()) {
    const std::string text(file.content);
    each(text, marked, [&](const std::string& key) { keys.insert(key); });
    // Two passes: first the argument span of each say call, then every single-quoted string inside
    // it.
    each(text, said, [&](const std::string& argument) {
      each(argument, quoted, [&](const std::string& key) { keys.insert(key); });
    });
  }
  return keys;
}

TEST(DdcPageTexts, EveryKeyThePageUsesHasItsWords) {
  const auto texts = PageTexts("en");
  const auto keys = KeysThePageUses();
  // These samples must be found, which guards against the regexes silently matching nothing and
  // the check below passing empty.
  for (const auto* sample : {"done", "table_read", "in_file", "enter", "level", "wrote_many_table"})
    EXPECT_TRUE(keys.contains(sample)) << sample << ": the page's keys are not found where it uses them";
  // Every key found in the web files must have an English word.
  for (const auto& key : keys) EXPECT_TRUE(texts.contains(key)) << key;
}

TEST(DdcPageTexts, AcceptLanguagePicksTheOfferedLanguageOfHighestWeight) {
  const std::vector<std::string> offered = {"en", "de", "fr", "it"};
  const struct {
    const char* header;
    const char* lang;
  } cases[] = {{"de-CH,de;q=0.9,en;q=0.8", "de"}, {"en;q=0.5, fr", "fr"}, {"ja,it;q=0.1", "it"},
               {"ja, zh", "en"},                  {"", "en"},             {"DE", "de"},
               {"de;q=0,fr;q=0.2", "fr"},         {"de;q=x", "en"}};
  for (const auto& c : cases) EXPECT_EQ(PreferredLanguage(c.header, offered), c.lang) << c.header;
}

// --- the table editor's protections ------------------------------------------------------------

std::string SpreadsheetCsv(const std::string& separator_line_end) {
  // Header and separator as spreadsheets with semicolons and decimal commas write them, joined by
  // the given line end.
  std::string text = "\xEF\xBB\xBFlevel (m);volume (%)" + separator_line_end;
  for (std::size_t n = 0; n < kPoints; ++n)
    text += std::to_string(n) + ",5;" + std::to_string(3 * n) + ",25" + separator_line_end;
  return text;
}

TEST(DdcTableCsv, ReadsWhatSpreadsheetsWriteAndWritesTheUnits) {
  const auto table = ReadTableCsv(SpreadsheetCsv("\r\n"), kPoints);
  ASSERT_EQ(table.size(), kPoints);
  EXPECT_EQ(table[1], (TablePoint{1.5, 3.25}));
  EXPECT_EQ(ReadTableCsv(SpreadsheetCsv("\n"), kPoints), table);
  // The header line is swapped for a quoted, capitalised one without units, and the same points
  // must still be read.
  EXPECT_EQ(ReadTableCsv("\"Level\";\"Volume\"\n" + SpreadsheetCsv("\n").substr(SpreadsheetCsv("\n").find('\n') + 1),
                         kPoints),
            table)
      << "quoted header fields in any case";
  // The written form uses commas and decimal points and puts the units into the header; reading it
  // back must give the same table.
  const auto written = TableCsv(table, "m", "%");
  EXPECT_TRUE(written.starts_with("level (m),volume (%)\n0.5,0.25\n")) << written;
  EXPECT_EQ(ReadTableCsv(written, kPoints), table);
  // An unclosed unit bracket and a wrong header word must both throw CsvError.
  EXPECT_THROW(ReadTableCsv("level (m,volume\n", kPoints), CsvError);
  EXPECT_THROW(ReadTableCsv("levels;volume\n", kPoints), CsvError);
}

TEST(DdcTableCurve, LevelsMustRiseStrictlyAndVolumesNotFall) {
  std::vector<TablePoint> table;
  // Level n and volume 2n, so every point rises in both columns.
  for (std::size_t n = 0; n < kPoints; ++n) table.push_back({double(n), 2.0 * n});
  EXPECT_TRUE(CurveFaults(table).empty());
  table[5].level = table[4].level;   // flat
  table[9].volume = 1;               // falls
  // Point 20 drops to 3 below 19, so it is the fault; point 21 at level 21 rises above 3, so it is
  // not.
  table[20].level = 3;               // back down: 20 is no rise, 21 rises again
  // Point 9's volume 1 falls below point 8's 16, while its level still rises; points 5, 9 and 20
  // give one fault each.
  const auto faults = CurveFaults(table);
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_EQ(faults[0].point, 5u);
  EXPECT_EQ(faults[0].kind, CurveFault::Kind::kLevelNotRising);
  EXPECT_EQ(faults[1].point, 9u);
  EXPECT_EQ(faults[1].kind, CurveFault::Kind::kVolumeFalling);
  EXPECT_EQ(faults[2].point, 20u);
  EXPECT_EQ(CurveFaultsText({faults[1]}, "de"), "Punkt 9: das Volumen fällt bei steigender Füllhöhe");
}

// --- the configurator's API, answered in this process ------------------------------------------

struct Api {
  // Each Api holds its own configurator built with default options, so every test starts from the
  // same device.
  Configurator device{DeviceOptions{}};

  nlohmann::json Ask(const std::string& method, const std::string& path, const std::string& body = "{}",
                     const std::vector<std::pair<std::string, std::string>>& headers = {}, int* status = nullptr) {
    httplib::Request req;
    req.method = method;
    // Only one query parameter is split at =, and an & would stay in the value; this is enough for
    // the ?lang= paths used.
    const auto query = path.find('?');
    req.path = path.substr(0, query);
    if (query != std::string::npos) {
      const auto parameter = path.substr(query + 1);
      req.params.emplace(parameter.substr(0, parameter.find('=')), parameter.substr(parameter.find('=') + 1));
    }
    // Every request carries these two headers; the headers given are inserted as extra entries,
    // not replacing them.
    req.headers.emplace("Host", "127.0.0.1");
    req.headers.emplace("Content-Type", "application/json");
    for (const auto& header : headers) req.headers.insert(header);
    req.body = body;
    httplib::Response res;
    Respond(device, req, res);
    if (status) *status = res.status;
    // The body must be JSON, or the parse throws and the test fails.
    return nlohmann::json::parse(res.body);
  }
};

nlohmann::json Points(const std::vector<TablePoint>& table) {
  nlohmann::json points = nlohmann::json::array();
  for (const auto& point : table) points.push_back({{"level", point.level}, {"volume", point.volume}});
  return points;
}

TEST(DdcApi, MenusMethodsStatusAndTextsInTheLanguageAsked) {
  Api api;
  const auto menus = api.Ask("GET", "/api/menus?lang=de");
  // The thirteen top menus, as TopMenus gives them; root_menu's label comes in German.
  ASSERT_EQ(menus.size(), 13u) << menus.dump();
  EXPECT_EQ(menus[0], nlohmann::json({{"name", "root_menu"}, {"label", "Online"}}));
  EXPECT_EQ(menus[11]["name"], "INSERT_LANGUAGES_MENU");
  // With no lang parameter, the Accept-Language header picks de from de-CH and de.
  const auto methods = api.Ask("GET", "/api/methods", "{}", {{"Accept-Language", "de-CH, de;q=0.9"}});
  ASSERT_EQ(methods.size(), 3u);
  EXPECT_EQ(methods[0]["label"], "Löschen des Konfigurationsmerkers");
  EXPECT_TRUE(methods[2]["needs_unlock"]);

  const auto texts = api.Ask("GET", "/api/texts?lang=fr");
  EXPECT_EQ(texts["lang"], "fr");
  EXPECT_EQ(texts["texts"]["refresh"], "Actualiser");
  EXPECT_EQ(texts["languages"]["de"], "Deutsch");
  // The languages map offers only page languages, so kt is not in it.
  EXPECT_FALSE(texts["languages"].contains("kt"));
  EXPECT_EQ(api.Ask("GET", "/api/texts", "{}", {{"Accept-Language", "it"}})["texts"]["refresh"], "Aggiorna");
  EXPECT_EQ(api.Ask("GET", "/api/identity")["language_names"]["it"], "Italiano");

  auto status = api.Ask("GET", "/api/status?lang=de");
  EXPECT_EQ(status["access"]["text"], "verriegelt");
  EXPECT_EQ(status["connection"]["tag"], "LT-101");
  // The device starts locked; 77 is taken but answered with a warning that it unlocks nothing.
  const auto answer = api.Ask("PUT", "/api/variables/parOperationCode", R"({"value": 77})");
  EXPECT_EQ(answer["warning"], "the code written to parOperationCode unlocks nothing: the device stays locked");
  status = api.Ask("GET", "/api/status");
  // The write also sets the configuration-changed bit, which the next status read shows.
  EXPECT_EQ(status["device_status"]["bits"][0]["name"], "configuration changed") << "the write's reply said so";
}

TEST(DdcApi, ARefusedWriteSaysHowToUnlockAndACurveThatFallsNeedsAConfirmation) {
  Api api;
  int status = 0;
  // Locked, so parTankShape is refused with 409 and told how to unlock.
  auto answer = api.Ask("PUT", "/api/variables/parTankShape", R"({"value": 2})", {}, &status);
  EXPECT_EQ(status, 409);
  EXPECT_NE(answer["error"].get<std::string>().find("see `ddc help parOperationCode`"), std::string::npos);

  api.Ask("PUT", "/api/variables/parOperationCode", R"({"value": 100})");
  api.Ask("PUT", "/api/variables/parOperationMode", R"({"value": 1})");
  // At code 100 with parOperationMode 1, relocking with 0 is refused because of the mode; the code
  // stays at 100, so the table write below is made unlocked.
  answer = api.Ask("PUT", "/api/variables/parOperationCode", R"({"value": 0})", {}, &status);
  EXPECT_EQ(status, 409);
  EXPECT_EQ(answer["error"], "parOperationCode: read only while the overspill protection is on (parOperationMode 1)")
      << "the real reason, not the access level";
  std::vector<TablePoint> table;
  for (std::size_t n = 0; n < kPoints; ++n) table.push_back({0.25 * n, 3.0 * n});
  // Levels 0.25n and volumes 3n, with point 7 dropped to 1 below point 6's 18, so point 7 alone is
  // a falling fault.
  table[7].volume = 1;
  // Without confirm the falling curve is answered 400 with its warnings; the same points with
  // confirm true are written.
  answer = api.Ask("PUT", "/api/table", nlohmann::json({{"points", Points(table)}}).dump(), {}, &status);
  EXPECT_EQ(status, 400);
  EXPECT_EQ(answer["warnings"],
            nlohmann::json::parse(R"([{"point": 7, "text": "point 7: the volume falls while the level rises"}])"));
  answer = api.Ask("PUT", "/api/table", nlohmann::json({{"points", Points(table)}, {"confirm", true}}).dump(), {},
                   &status);
  EXPECT_EQ(status, 200) << answer.dump();
  EXPECT_TRUE(answer["summary"].get<std::string>().starts_with("32 points written; ")) << answer.dump();
}

// --- the commands, as processes ----------------------------------------------------------------

using ddc::test::RunDdc;

TEST(DdcCommands, JsonDocumentsOnStdoutAndErrorsAsJsonWithTheExitCode) {
  // The command tests run the ddc binary through RunDdc and check exit codes, stdout and stderr.
  const auto version = RunDdc({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_TRUE(version.out.starts_with("ddc ")) << version.out;

  // Results are read by position: the tag first, then parMeasuredValue, which is flagged live.
  const auto read = RunDdc({"read", "--json", "tag", "parMeasuredValue"});
  ASSERT_EQ(read.exit_code, 0) << read.err;
  const auto variables = nlohmann::json::parse(read.out)["variables"];
  EXPECT_EQ(variables[0]["value"], "LT-101");
  EXPECT_TRUE(variables[1]["live"]);

  const auto status = RunDdc({"status", "--json", "--lang", "it"});
  ASSERT_EQ(status.exit_code, 0) << status.err;
  EXPECT_EQ(nlohmann::json::parse(status.out)["access"]["text"], "bloccato");

  const auto methods = RunDdc({"methods", "--json"});
  ASSERT_EQ(methods.exit_code, 0) << methods.err;
  EXPECT_EQ(nlohmann::json::parse(methods.out)["methods"].size(), 3u);

  // A refused write gives exit code 3, nothing on stdout, and a JSON error with the same code on
  // stderr.
  const auto refused = RunDdc({"write", "--json", "parTankShape=2"});
  EXPECT_EQ(refused.exit_code, 3);
  EXPECT_EQ(refused.out, "");
  const auto error = nlohmann::json::parse(refused.err);
  EXPECT_EQ(error["exit_code"], 3);
  EXPECT_NE(error["error"].get<std::string>().find("write parOperationCode with an unlock code"), std::string::npos);

  // An unknown name gives exit code 2, reported the same way.
  const auto unknown = RunDdc({"help", "--json", "nothing_of_that_name"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_EQ(nlohmann::json::parse(unknown.err)["exit_code"], 2);
}

// The lines of out, once it has that many.
std::vector<std::string> LinesOf(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DdcCommands, TheDeviceCommandsJsonDocuments) {
  // The state file keeps device values between the separate runs below; the folder is removed at
  // the end.
  const auto folder = ddc::test::TempPath("json");
  std::filesystem::create_directories(folder);
  const auto state = (folder / "dev.json").string();

  // A code that unlocks nothing still exits 3, yet stdout lists the change, and the next status
  // run shows the code was stored and the device stays locked.
  const auto nothing = RunDdc({"--state", state, "write", "--json", "parOperationCode=77"});
  EXPECT_EQ(nothing.exit_code, 3) << "a code that unlocks nothing";
  const auto changed = nlohmann::json::parse(nothing.out)["changed"];
  const auto code =
      std::find_if(changed.begin(), changed.end(), [](const auto& v) { return v["name"] == "parOperationCode"; });
  ASSERT_NE(code, changed.end()) << nothing.out;
  EXPECT_EQ((*code)["value"], "77");
  EXPECT_EQ((*code)["was"], "0");
  EXPECT_EQ(nlohmann::json::parse(nothing.err)["error"],
            "the code written to parOperationCode unlocks nothing: the device stays locked");
  EXPECT_EQ(nlohmann::json::parse(RunDdc({"--state", state, "status", "--json"}).out)["access"]["level"], "locked")
      << "the code was kept";

  // describe lists the menu tree flat, with a depth per item; the menu itself is at depth 0 and
  // its first item at depth 1 is live.
  const auto described = RunDdc({"--state", state, "describe", "--json", "menuObserveTrend"});
  ASSERT_EQ(described.exit_code, 0) << described.err;
  const auto document = nlohmann::json::parse(described.out);
  EXPECT_EQ(document["identity"]["access"], "locked");
  EXPECT_EQ(document["measured"][0]["name"], "parMeasuredValue");
  EXPECT_EQ(document["menu"][0], nlohmann::json({{"kind", "menu"}, {"name", "menuObserveTrend"}, {"label", "Observe"},
                                                  {"depth", 0}}));
  EXPECT_EQ(document["menu"][1]["depth"], 1);
  EXPECT_TRUE(document["menu"][1]["live"]);

  // Running the reset method reports completion and its shown texts, and lists device_status as
  // changed.
  const auto run = RunDdc({"--state", state, "run", "--json", "__DDC__ResetCCFMethod"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto ran = nlohmann::json::parse(run.out);
  EXPECT_EQ(ran["method"], "__DDC__ResetCCFMethod");
  EXPECT_TRUE(ran["completed"]);
  EXPECT_TRUE(ran["shown"].is_array());
  EXPECT_EQ(ran["changed"][0]["name"], "device_status") << "the configuration-changed bit cleared";

  // The table is read as kPoints points, with its level unit and the method's exit status.
  const auto table = RunDdc({"--state", state, "table", "read", "--json"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  const auto points = nlohmann::json::parse(table.out);
  EXPECT_EQ(points["level_unit"], "m");
  EXPECT_EQ(points["status"], "EXIT_READ_TABLE");
  EXPECT_EQ(points["points"].size(), kPoints);
  std::filesystem::remove_all(folder);
}

TEST(DdcCommands, WatchPrintsALinePerReadingAndTheTableWriteRefusesAFallingCurve) {
  // Three readings at 0.01 s make a header line plus three rows, so four lines.
  const auto watched = RunDdc({"watch", "parMeasuredValue", "parMeasuredDistance", "--csv", "--count", "3",
                               "--interval", "0.01"});
  ASSERT_EQ(watched.exit_code, 0) << watched.err;
  const auto lines = LinesOf(watched.out);
  ASSERT_EQ(lines.size(), 4u) << watched.out;
  EXPECT_EQ(lines[0], "time,parMeasuredValue (%),parMeasuredDistance (m)");
  EXPECT_TRUE(lines[1].ends_with("Z,75,4.000")) << lines[1];
  // Timestamps in one fixed format compare as text, so the later reading sorts after the first.
  EXPECT_LT(lines[1], lines[3]) << "later readings, later times";
  // Until Ctrl-C, which ends it as done.
  const auto endless = ddc::test::StartDdc({"watch", "parMeasuredValue", "--interval", "0.02"});
  // Polls every 20 ms, up to 500 times (10 s), until the header and one reading are in the output
  // file, then sends SIGINT.
  for (int waited = 0; waited < 500 && LinesOf(ddc::test::ReadFile(endless.out_path)).size() < 2; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  kill(endless.pid, SIGINT);
  const auto stopped = ddc::test::Finished(endless);
  // Ctrl-C counts as a normal end: exit code 0, and the lines printed so far are kept.
  EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
  EXPECT_GE(LinesOf(stopped.out).size(), 2u);

  const auto folder = ddc::test::TempPath("table");
  std::filesystem::create_directories(folder);
  const auto state = (folder / "dev.json").string();
  const auto csv = (folder / "falling.csv").string();
  std::string text = "level (m);volume (%)\r\n";
  for (std::size_t n = 0; n < kPoints; ++n)
    text += std::to_string(n) + ",5;" + std::to_string(n == 3 ? 1 : 10 * n) + "\r\n";
  std::ofstream(csv) << text;
  // Code 100 unlocks first, so the table write below is held back by the curve check and not by
  // access.
  ASSERT_EQ(RunDdc({"--state", state, "write", "parOperationCode=100"}).exit_code, 0);
  // Without --force the write exits 2 and names the fault and the flag; with --force it is written
  // but still warns.
  const auto refused = RunDdc({"--state", state, "table", "write", csv});
  EXPECT_EQ(refused.exit_code, 2) << refused.err;
  EXPECT_NE(refused.err.find("point 3: the volume falls while the level rises"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  const auto forced = RunDdc({"--state", state, "table", "write", csv, "--force"});
  EXPECT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_NE(forced.out.find("warning: the table is no rising curve (point 3:"), std::string::npos) << forced.out;
  EXPECT_NE(forced.out.find("32 points written"), std::string::npos) << forced.out;
  std::filesystem::remove_all(folder);
}

TEST(DdcCommands, TheManPageComesFromTheCommandDefinitions) {
  // The man page is roff output: sections, command synopses and escaped option names are searched
  // as literal fragments.
  const auto man = RunDdc({"man"});
  ASSERT_EQ(man.exit_code, 0) << man.err;
  EXPECT_TRUE(man.out.starts_with(".TH DDC 1")) << man.out.substr(0, 80);
  for (const auto* part : {".SS \"ddc watch NAME...\"", "\\-\\-interval S", ".SS \"ddc table write FILE\"",
                           "\\-\\-force", ".SH \"EXIT STATUS\"", "\\&  3  refused by the host's checks"})
    EXPECT_NE(man.out.find(part), std::string::npos) << part;
}

}  // namespace

}  // namespace ddc_usability_test
