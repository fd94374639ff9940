// ddc: the command-line host of the device description component.

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <sstream>

#include <unistd.h>

#include "audit_log.h"
#include "completion.h"
#include "config.h"
#include "ddc/component.h"
#include "describe_read_write.h"
#include "host/discovery/scan.h"
#include "fleet.h"
#include "identity.h"
#include "items.h"
#include "log.h"
#include "man_page.h"
#include "methods.h"
#include "register.h"
#include "report.h"
#include "run.h"
#include "scan.h"
#include "simulate.h"
#include "table.h"
#include "tools/ddc/serve/serve.h"
#include "tools/ddc/view/change_log.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/exit_codes.h"
#include "tools/ddc/view/item_kinds.h"
#include "tools/ddc/view/json_export.h"
#include "tools/ddc/view/set_values.h"
#include "tools/ddc/view/texts.h"
#include "watch.h"

namespace {

using namespace ddc::tool;

// Upper bounds for the option checks below: --sim-delay up to 10000 ms, --interval up to 3600 s,
// --reply-timeout up to 60000 ms and --tries up to 10.
constexpr int kMaxSimDelayMs = 10000;
constexpr double kMaxWatchInterval = 3600;
constexpr int kMaxReplyTimeoutMs = 60'000;
constexpr int kMostTries = 10;

// Every error is one line on stderr.
std::string OneLineFailure(const CLI::App*, const CLI::Error& e) {
  return "ddc: " + std::string(e.what()) + " (see --help)\n";
}

// The accepted --kind words are the names in kKinds, so CLI11 refuses any other word before a
// command runs.
std::vector<std::string> KindOptionNames() {
  std::vector<std::string> names;
  for (const auto& k : kKinds) names.emplace_back(k.name);
  return names;
}

void AddSetOption(CLI::App& command, std::vector<std::string>& settings) {
  const auto help = "NAME=VALUE: variable NAME holds VALUE (repeatable); " + std::string(kValueRule);
  // allow_extra_args(false) makes each --set take exactly one value, so words that follow it are
  // not swallowed as further settings.
  command.add_option("--set", settings, help)->type_name("NAME=VALUE")->allow_extra_args(false);
}

void AddLanguageOption(CLI::App& command, std::string& lang) {
  // An empty returned string accepts the text; any other string is the refusal that CLI11 prints.
  const CLI::Validator tag(
      [](std::string& text) { return IsLanguageTag(text) ? std::string() : "a language is two lower-case letters"; },
      "");
  // capture_default_str lets --help show the language the option starts with.
  command
      .add_option("--lang", lang,
                  "labels and texts in language L (en, de, fr, es, it, nl, ...); English where a text has no L")
      ->type_name("L")
      ->check(tag)
      ->capture_default_str();
}

// A count of 1 to `most`: 0 or a negative count is refused, never taken as "none" or "no bound".
template <typename Count>
CLI::Option* AddCountOption(CLI::App& command, const std::string& name, Count& count, const std::string& help,
                            std::size_t most) {
  // The range check runs on the parsed count and includes both ends, 1 and most.
  return command.add_option(name, count, help)->type_name("N")->check(CLI::Range(std::size_t{1}, most));
}

// Refuses the text that parse refuses, with its message.
template <class Parse>
CLI::Validator ParsedBy(Parse parse) {
  // parse runs here only as a check, and its result is dropped; callbacks parse the text again.
  // Exceptions other than std::invalid_argument pass through this check.
  return CLI::Validator(
      [parse](std::string& text) {
        try {
          parse(text);
          return std::string();
        } catch (const std::invalid_argument& refused) {
          return std::string(refused.what());
        }
      },
      "");
}

std::string StatsLine(const ddc::transport::LineStats& stats) {
  char line[160];
  // The plural s is dropped only for exactly one exchange; the line time and the elapsed time
  // print as seconds with two decimals, and snprintf writes at most the 160-character buffer.
  std::snprintf(line, sizeof line,
                "ddc: %d exchange%s (%zu request and %zu reply bytes), %.2f s on a %d baud FSK line, %.2f s elapsed\n",
                stats.exchanges, stats.exchanges == 1 ? "" : "s", stats.request_bytes, stats.reply_bytes,
                stats.line.count(), stats.baud, stats.elapsed.count());
  return line;
}

void AddJsonFlag(CLI::App& command, bool& json) {
  // The flag is bound to main's single json variable, so the error handling at the end knows
  // whether to answer in JSON.
  command.add_flag("--json", json,
                   "print one JSON document instead (shapes in the README); an error is then the JSON "
                   "{\"error\", \"exit_code\"} on stderr");
}

std::string VersionText() {
  auto component = ddc::CreateKernelInformation()->GetLocalVersion();
  // When the version is only spaces, find_first_not_of returns npos and erase empties it;
  // DDC_VERSION is joined to the surrounding literals at compile time, so it has to be a string
  // literal.
  component.erase(0, component.find_first_not_of(' '));  // the component pads it
  return "ddc " DDC_VERSION ", component " + component;
}

// The names the arguments of the commands take, for the completion.
std::vector<CompletedNames> NameLists() {
  // Builds a fresh data model and reference host only to collect item names.
  const auto model = ddc::CreateDataModel();
  ddc::refhost::ReferenceHost host(*model);
  // Each list names the commands whose arguments complete from it; variable names, for example,
  // serve read, write, watch, help and show.
  CompletedNames variables{"variables", {}, {"read", "write", "watch", "help", "show"}};
  CompletedNames methods{"methods", {}, {"run", "help", "show"}};
  CompletedNames menus{"menus", {}, {"describe", "help", "show"}};
  for (const auto& item : *host.Items()) {
    const auto kind = item->Id()->Kind();
    // Every kind other than variable or method selects the menus list, but the check below adds
    // only variables, methods and menus, so other kinds add nothing.
    auto& list = kind == ddc::host::kVariableKind ? variables.names
                 : kind == ddc::host::kMethodKind ? methods.names
                                                  : menus.names;
    if (kind == ddc::host::kVariableKind || kind == ddc::host::kMethodKind || kind == ddc::host::kMenuKind)
      list.push_back(item->Id()->Name());
  }
  return {variables, methods, menus};
}

// The exit codes, for the end of --help.
std::string ExitCodesFooter() {
  std::string footer = "Exit codes:";
  // One line per exit code with its meaning, each indented by two spaces.
  for (const auto& [code, meaning] : kExitCodes) footer += "\n  " + std::to_string(code) + "  " + std::string(meaning);
  return footer + '\n';
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"ddc: the device description of the Sondaris S level transmitter, through a reference host", "ddc"};
  // Exactly one subcommand is required; its callback stores job, which runs after parsing and
  // writes to stdout or to the buffer.
  app.require_subcommand(1);
  app.failure_message(OneLineFailure);
  app.footer(ExitCodesFooter());
  app.set_version_flag("--version", VersionText, "print the tool's and the component's versions");
  // Left empty by parsing alone; the callback of the subcommand given fills it in.
  std::function<void(std::ostream&)> job;
  bool live = false;  // shown as it goes, not only once complete
  int exit_status = exit_code::kDone;  // what a job that compares found
  bool json = false;  // --json of the command given

  DeviceOptions device;
  std::string state_file;
  // --device stays as text here; chosen_device and named_device copy it, together with the other
  // link options, into a DeviceOptions.
  auto* device_option =
      app.add_option("--device", device.device,
                     "the device the commands talk to: sim (the simulated transmitter built in; "
                     "sim?baud=B&level=M&level-profile=PROFILE puts it behind an FSK line at B bit/s and sets its "
                     "tank, as ddc simulate's options of those names do), "
                     "hartip://HOST[:PORT] (HART-IP over TCP, port 5094 unless given), hartips://HOST[:PORT] "
                     "(secured HART-IP: TLS with a pre-shared key, see --psk-file), hartip+udp://HOST[:PORT], "
                     "hartips+udp://HOST[:PORT] (secured over UDP: DTLS) or serial:PATH (a HART modem); #poll=N, "
                     "#tag=TAG or #id=HEX after any of them chooses the device behind it by polling address (0 to "
                     "15), tag or id (6 hex digits: the device id; 10: the long address), polling address 0 unless "
                     "given")
          ->type_name("URI")
          ->capture_default_str();
  // Whether --state was given decides both named_device and the default change log.
  auto* state_option = app.add_option("--state", state_file,
                                      "keep the simulated transmitter's parameters in FILE between runs (JSON; "
                                      "created when missing, refused and left alone when not its state)")
                           ->type_name("FILE");
  std::string psk_file, psk_identity;
  // Only the path of the key file is taken on the command line; the key itself stays in the file
  // or in the environment.
  auto* psk_file_option =
      app.add_option("--psk-file", psk_file,
                     "the key of a secured link (hartips://, hartips+udp://): a key file's line IDENTITY HEXKEY rw|ro, its first "
                     "unless --psk-identity; without it the environment's DDC_PSK_IDENTITY and DDC_PSK_KEY. Keys "
                     "are never taken on the command line")
          ->type_name("FILE");
  auto* psk_identity_option =
      app.add_option("--psk-identity", psk_identity, "the key file's line of this identity")->type_name("NAME");
  int sim_delay_ms = 0;
  // Applied to every device through chosen_device; it is 0 unless given.
  app.add_option("--sim-delay", sim_delay_ms,
                 "the simulated transmitter answers each request MS milliseconds late, as over a slow link, "
                 "so that a run can be aborted by hand")
      ->type_name("MS")
      ->check(CLI::Range(0, kMaxSimDelayMs));
  int reply_timeout_ms = 0;
  // Left unset unless given, so each transport keeps its own default timeout.
  auto* reply_timeout_option =
      app.add_option("--reply-timeout", reply_timeout_ms,
                     "wait MS milliseconds for each reply of a HART-IP gateway or a serial device (HART-IP 2000, "
                     "serial 500 unless given)")
          ->type_name("MS")
          ->check(CLI::Range(1, kMaxReplyTimeoutMs));
  // Always applied, to both the HART-IP and the serial link, with kDefaultTries as the default.
  int tries = ddc::transport::kDefaultTries;
  app.add_option("--tries", tries, "send each request at most N times before the device counts as silent")
      ->type_name("N")
      ->check(CLI::Range(1, kMostTries))
      ->capture_default_str();
  bool show_stats = false;
  // Read only through show_stats, which decides both whether the device counts and whether counted
  // prints.
  app.add_flag("--stats", show_stats,
               "at the end, print on stderr how many exchanges the command had with the device, their bytes, their "
               "time on a HART FSK line (computed at 1200 baud, or at the simulated line's rate) and the time they "
               "took; ddc simulate counts what it served until it stops");
  std::string log_file;
  auto* log_option = app.add_option("--log", log_file,
                                    "append every write and method run to FILE, a line of JSON each (by default "
                                    "changes.jsonl beside the --state file, else in $XDG_STATE_HOME/ddc; nowhere for "
                                    "the simulated transmitter without a state file)")
                         ->type_name("FILE");
  // One counter for the whole run: chosen_device hands it to the device only with --stats, and
  // counted prints it at the end, after a failure as well.
  const auto stats = std::make_shared<ddc::transport::LineStats>();
  // --log wins; otherwise the default comes from the device URI and, when given, the state file,
  // and the result may be no file at all.
  const auto change_log = [&] {
    return *log_option ? std::optional<std::filesystem::path>(log_file)
                       : DefaultChangeLog(device.device, *state_option ? std::optional(state_file) : std::nullopt);
  };
  // Fills device in place from the global options and returns a copy; the state file and the key
  // file options are copied only when they were given.
  const auto chosen_device = [&] {
    if (*state_option) device.state = state_file;
    device.change_log = change_log();
    if (show_stats) device.stats = stats;
    // std::endl flushes each notice at once, so it appears while a long command is still running.
    device.notice = [](const std::string& text) { std::cerr << "ddc: " << text << std::endl; };
    if (*psk_file_option) device.link.psk.file = psk_file;
    if (*psk_identity_option) device.link.psk.identity = psk_identity;
    device.sim_delay = std::chrono::milliseconds(sim_delay_ms);
    // One value sets the timeouts of both transports together.
    if (*reply_timeout_option)
      device.link.hartip.reply_timeout = device.link.serial.reply_timeout =
          std::chrono::milliseconds(reply_timeout_ms);
    device.link.hartip.tries = device.link.serial.tries = tries;
    return device;
  };
  // show and dump stay offline unless a device is named.
  const auto named_device = [&]() -> std::optional<DeviceOptions> {
    // Without --device and without --state the command stays offline, so show, dump and help work
    // with no transmitter at all.
    if (!*device_option && !*state_option) return std::nullopt;
    return chosen_device();
  };

  auto* identity = app.add_subcommand("identity", "the identity answers of the component");
  std::string icon_dir;
  auto* icons = identity->add_option("--icons", icon_dir,
                                     "also write the two icons as 24-bit BMP files into DIR (created if needed)");
  // icon_dir is passed only when --icons was given, so the empty default text is not used.
  identity->callback(
      [&] { job = [&](std::ostream& out) { RunIdentity(*icons ? std::optional(icon_dir) : std::nullopt, out); }; });

  auto* items = app.add_subcommand("items", "the registered items in registration order, then counts per kind");
  std::string kind;
  items->add_option("--kind", kind, "only items of this kind")->check(CLI::IsMember(KindOptionNames()));
  // kind is empty when --kind is absent, and KindByName receives that text as it stands.
  items->callback([&] { job = [&](std::ostream& out) { RunItems(KindByName(kind), out); }; });

  auto* show = app.add_subcommand(
      "show", "one item of any kind, computed against the given values (over the device's when one is named)");
  std::string name;
  bool as_json = false;
  // settings is shared by show and dump, as name is shared by show and help; only one subcommand
  // runs, so the values do not mix.
  std::vector<std::string> settings;
  show->add_option("NAME", name, "the item's name")->required();
  show->add_flag("--json", as_json, "print the item's object of the dump");
  AddSetOption(*show, settings);
  show->callback([&] { job = [&](std::ostream& out) { RunShow(name, as_json, settings, named_device(), out); }; });

  auto* dump = app.add_subcommand(
      "dump",
      "every item computed against the given values (over the device's when one is named), as one JSON document");
  AddSetOption(*dump, settings);
  dump->callback([&] { job = [&](std::ostream& out) { RunDump(settings, named_device(), out); }; });

  // One language variable serves every command with --lang except config diff, config load, report
  // and fleet, which keep theirs in their own options.
  std::string lang(kEnglish);
  auto* describe = app.add_subcommand(
      "describe",
      "the identity, the measured values, then the menu tree with each variable's value and unit as read from "
      "the device, whether it is valid and writable at the current access level, and live where the device "
      "keeps changing it");
  // describe starts from the root menu unless MENU is given, and --help shows that default.
  std::string menu = ddc::names::root_menu;
  describe->add_option("MENU", menu, "the menu to start from")->capture_default_str();
  AddLanguageOption(*describe, lang);
  AddJsonFlag(*describe, json);
  describe->callback([&] { job = [&](std::ostream& out) { RunDescribe(chosen_device(), menu, lang, json, out); }; });

  auto* read = app.add_subcommand("read", "read variables from the device and show them");
  std::vector<std::string> names;
  // read needs at least one name; the same names vector is reused by fleet read.
  read->add_option("NAME", names, "the variables")->required();
  AddLanguageOption(*read, lang);
  AddJsonFlag(*read, json);
  read->callback([&] { job = [&](std::ostream& out) { RunRead(chosen_device(), names, lang, json, out); }; });

  auto* write = app.add_subcommand(
      "write", "write variables to the device, in order, then show the values that changed (refresh reads included)");
  // Shared by write and fleet write; the assignments stay in the order given.
  std::vector<std::string> assignments;
  write
      ->add_option("NAME=VALUE", assignments,
                   "VALUE: a number, an entry's value or text, bits (values or texts joined by ','), or text; each "
                   "is checked against type, entries, limits, validity and the access level before anything is sent")
      ->required();
  AddLanguageOption(*write, lang);
  AddJsonFlag(*write, json);
  write->callback([&] { job = [&](std::ostream& out) { RunWrite(chosen_device(), assignments, lang, json, out); }; });

  auto* run = app.add_subcommand(
      "run",
      "run a method against the device, showing its texts, the table status and progress as it goes, then "
      "the values that changed; fails when the method was aborted or its table transfer did not complete");
  std::string method;
  std::string fail_at;
  run->add_option("METHOD", method, "the method")->required();
  auto* fail_option = run->add_option("--fail-at", fail_at,
                                      "the simulated transmitter fails the method's N-th exchange (1: its first): "
                                      "KIND timeout (no answer, the default), comm (communication error) or a "
                                      "response code 0 to 255")
                          ->type_name("N[:KIND]");
  AddLanguageOption(*run, lang);
  AddJsonFlag(*run, json);
  run->callback([&] {
    // Without --json the method's texts and progress go straight to stdout as it runs; with --json
    // the output waits in the buffer and is printed whole when the job ends.
    live = !json;
    job = [&](std::ostream& out) {
      RunMethodCommand(chosen_device(), method, *fail_option ? std::optional(fail_at) : std::nullopt, lang, json,
                       out);
    };
  });

  auto* methods = app.add_subcommand(
      "methods", "the methods a user runs, valid at the device's values: label, name, whether it needs an unlock "
                 "code, and help");
  AddLanguageOption(*methods, lang);
  AddJsonFlag(*methods, json);
  methods->callback([&] { job = [&](std::ostream& out) { RunMethods(chosen_device(), lang, json, out); }; });

  auto* help = app.add_subcommand(
      "help", "what a variable, method or menu is: label, help, type, unit, limits, entries and who may write "
              "it (at the device's values when one is named)");
  // help reuses show's name variable.
  help->add_option("NAME", name, "the variable, method or menu")->required();
  AddLanguageOption(*help, lang);
  AddJsonFlag(*help, json);
  help->callback([&] { job = [&](std::ostream& out) { RunHelp(name, named_device(), lang, json, out); }; });

  auto* status = app.add_subcommand(
      "status", "the device at a glance: connection, access level, device status, present error, time read");
  AddLanguageOption(*status, lang);
  AddJsonFlag(*status, json);
  status->callback([&] { job = [&](std::ostream& out) { RunStatus(chosen_device(), lang, json, out); }; });

  auto* watch = app.add_subcommand(
      "watch", "read live values again and again, one line per reading with its time, until Ctrl-C or N readings");
  WatchOptions watching;
  watch->add_option("NAME", watching.names, "the variables")->required();
  // Seconds held as a double and turned into the duration in the callback; 0 passes the range
  // check.
  double interval_seconds = watching.interval.count();
  watch->add_option("--interval", interval_seconds, "seconds from one reading to the next (fractions too)")
      ->type_name("S")
      ->check(CLI::Range(0.0, kMaxWatchInterval))
      ->capture_default_str();
  std::size_t watch_count = 0;
  // With size_t's maximum as the upper bound, only counts below 1 are refused.
  auto* count_option = AddCountOption(*watch, "--count", watch_count, "stop after N readings",
                                      std::numeric_limits<std::size_t>::max());
  watch->add_flag("--csv", watching.csv, "CSV: the line time,NAME (unit),..., then one line per reading");
  AddLanguageOption(*watch, lang);
  watch->callback([&] {
    live = true;
    watching.interval = std::chrono::duration<double>(interval_seconds);
    // watching.count stays unset without --count.
    if (*count_option) watching.count = watch_count;
    job = [&](std::ostream& out) { RunWatchCommand(chosen_device(), watching, lang, out); };
  });

  auto* table = app.add_subcommand("table", "the 32-point linearisation table, through its transfer methods");
  // table alone is refused; read or write has to follow it.
  table->require_subcommand(1);
  auto* table_read = table->add_subcommand("read", "upload the table from the device; shown unless written to files");
  std::string csv_file, plot_file;
  auto* csv_option =
      table_read->add_option("--csv", csv_file,
                             "write it to FILE: the line level,volume, then one line per point, point 0 first, in the "
                             "units the device reports");
  csv_option->type_name("FILE");
  auto* plot_option =
      table_read->add_option("--plot", plot_file, "draw volume over level into FILE.svg")->type_name("FILE.svg");
  AddLanguageOption(*table_read, lang);
  AddJsonFlag(*table_read, json);
  table_read->callback([&] {
    live = !json;
    // The CSV and plot paths are passed only when their options were given; the output streams to
    // stdout unless --json.
    job = [&](std::ostream& out) {
      RunTableRead(chosen_device(), *csv_option ? std::optional(csv_file) : std::nullopt,
                   *plot_option ? std::optional(plot_file) : std::nullopt, lang, json, out);
    };
  });
  auto* table_write = table->add_subcommand(
      "write",
      "download the table of a CSV file (as table read --csv writes it, or a spreadsheet with ';' and "
      "decimal commas) to the device; refused, with its line, before anything is sent when the file is no "
      "such table, and when its levels do not rise strictly or its volume falls while the level rises "
      "unless --force");
  // csv_file serves both table read's --csv and table write's FILE, and only one of them runs.
  table_write->add_option("FILE", csv_file, "the CSV file")->required();
  bool force = false;
  table_write->add_flag("--force", force, "write a table that is no rising curve, after its warnings");
  AddLanguageOption(*table_write, lang);
  table_write->callback([&] {
    live = true;
    job = [&](std::ostream& out) { RunTableWrite(chosen_device(), csv_file, force, lang, out); };
  });

  auto* config = app.add_subcommand("config", "the device's configuration as a file: save, compare, load");
  config->require_subcommand(1);
  ConfigOptions config_options;
  std::string config_file, other_file;
  // Both diff and load bind --with-identity to config_options.with_identity, each with its own
  // help text.
  const auto add_identity_flag = [&](CLI::App& command, const char* meaning) {
    command.add_flag("--with-identity", config_options.with_identity, meaning);
  };
  auto* config_save = config->add_subcommand(
      "save", "read the variables of the offline set (and the table while it is in use) into FILE (JSON)");
  config_save->add_option("FILE", config_file, "the configuration file")->required();
  config_save->callback([&] { job = [&](std::ostream& out) { RunConfigSave(chosen_device(), config_file, out); }; });
  auto* config_diff = config->add_subcommand(
      "diff", "compare configuration A with B, or with the device without B; exit 0 when equal, 1 when not");
  config_diff->add_option("A", config_file, "a configuration file")->required();
  auto* other_option = config_diff->add_option("B", other_file, "another configuration file");
  add_identity_flag(*config_diff, "count identity values (tag, descriptor, message, ...) as differences");
  AddJsonFlag(*config_diff, json);
  AddLanguageOption(*config_diff, config_options.lang);
  config_diff->callback([&] {
    // The shared --json flag is copied into config_options, because RunConfigDiff takes it there.
    config_options.json = json;
    job = [&](std::ostream& out) {
      // The returned code becomes the process's exit status, so a difference is reported without
      // being an error.
      exit_status = RunConfigDiff(chosen_device(), config_file,
                                  *other_option ? std::optional(std::filesystem::path(other_file)) : std::nullopt,
                                  config_options, out);
    };
  });
  auto* config_load = config->add_subcommand(
      "load",
      "load FILE into the device: the plan, the writes (units before their values, modes before what they "
      "enable, the table last), then the device read back and compared; needs the unlock code in effect");
  config_load->add_option("FILE", config_file, "the configuration file")->required();
  config_load->add_flag("--dry-run", config_options.dry_run, "show the plan, write nothing");
  add_identity_flag(*config_load, "load identity values too (tag, descriptor, message, ...)");
  AddLanguageOption(*config_load, config_options.lang);
  config_load->callback([&] {
    live = true;
    // Load shows its plan, its writes and its read-back as they happen.
    job = [&](std::ostream& out) { RunConfigLoad(chosen_device(), config_file, config_options, out); };
  });

  auto* report = app.add_subcommand(
      "report",
      "the configuration report of the print set (identity, grouped values, table and plot, status) as HTML "
      "for A4 on stdout, or into a file; PDF through headless Chromium");
  ReportOptions report_options;
  std::string report_html, report_pdf;
  auto* html_option = report->add_option("--html", report_html, "write the HTML to FILE")->type_name("FILE");
  // --pdf and --html exclude each other.
  report->add_option("--pdf", report_pdf, "print it to FILE as PDF (needs Chromium)")
      ->type_name("FILE")
      ->excludes(html_option);
  AddLanguageOption(*report, report_options.lang);
  report->callback([&] {
    // An empty text counts as not given and leaves that field of report_options unset.
    if (!report_html.empty()) report_options.html = report_html;
    if (!report_pdf.empty()) report_options.pdf = report_pdf;
    job = [&](std::ostream& out) { RunReport(chosen_device(), report_options, out); };
  });

  auto* scan = app.add_subcommand(
      "scan",
      "find every device on the link --device names: command 0 at each polling address, then each device's tag; "
      "shows polling address, long address, manufacturer, device type, revisions, tag and whether this "
      "description is the device's; the addresses polled as progress on stderr");
  ScanCommandOptions scanning;
  scan->add_flag("--all-addresses", scanning.all_addresses,
                 "poll addresses 0 to 63, for devices of HART revision 6 and later (else 0 to 15)");
  scan->add_flag("--quick", scanning.quick,
                 "stop after " + std::to_string(ddc::discovery::kQuickScanSilentRun) + " silent addresses in a row");
  AddJsonFlag(*scan, json);
  scan->callback([&] {
    // The shared --json flag is copied into the scan options.
    scanning.json = json;
    // Progress goes to stderr, together with whether stderr is a terminal.
    job = [&](std::ostream& out) { RunScan(chosen_device(), scanning, out, std::cerr, isatty(STDERR_FILENO) != 0); };
  });

  auto* fleet = app.add_subcommand(
      "fleet", "one command on every device of a list, many at once: one result row a device, as CSV unless --json");
  // fleet alone is refused; fallthrough lets fleet's own options, such as --devices, come after
  // its subcommand.
  fleet->require_subcommand(1);
  fleet->fallthrough();
  FleetOptions fleet_options;
  fleet
      ->add_option("--devices", fleet_options.devices,
                   "the device list: one device URI a line, with its address after # (hartip://HOST:PORT#poll=N, "
                   "#tag=TAG or #id=HEX); blank lines and lines starting with # are skipped")
      ->type_name("FILE")
      ->required();
  // At most kMostSessions sessions at once on each gateway; --help shows the default.
  AddCountOption(*fleet, "--per-gateway", fleet_options.per_gateway,
                 "sessions at once on each HART-IP gateway (a serial loop takes one at a time)",
                 ddc::transport::kMostSessions)
      ->capture_default_str();
  AddJsonFlag(*fleet, json);
  AddLanguageOption(*fleet, fleet_options.lang);
  // Each fleet subcommand's callback copies the shared --json flag and the global link options
  // into fleet_options, then stores a job whose result becomes the exit status. over_fleet is
  // captured by value because it is a parameter of fleet_job and is gone before the callback runs.
  const auto fleet_job = [&](CLI::App* command, std::function<int(std::ostream&)> over_fleet) {
    command->callback([&, over_fleet] {
      fleet_options.json = json;
      fleet_options.link = chosen_device();
      job = [&, over_fleet](std::ostream& out) { exit_status = over_fleet(out); };
    });
  };
  auto* fleet_read = fleet->add_subcommand("read", "read variables from each device");
  fleet_read->add_option("NAME", names, "the variables")->required();
  fleet_job(fleet_read, [&](std::ostream& out) { return RunFleetRead(fleet_options, names, out); });
  auto* fleet_write = fleet->add_subcommand("write", "write the same values to each device, as ddc write does");
  fleet_write->add_option("NAME=VALUE", assignments, "as ddc write takes them")->required();
  fleet_job(fleet_write, [&](std::ostream& out) { return RunFleetWrite(fleet_options, assignments, out); });
  std::string fleet_folder;
  // --out is required on both save and report, and both store it in the one fleet_folder.
  const auto add_out_option = [&](CLI::App& command, const char* what) {
    command.add_option("--out", fleet_folder, what)->type_name("DIR")->required();
  };
  auto* fleet_config = fleet->add_subcommand("config", "the devices' configurations");
  fleet_config->require_subcommand(1);
  auto* fleet_save =
      fleet_config->add_subcommand("save", "save each device's configuration as ddc config save does");
  add_out_option(*fleet_save, "into DIR/LONG_ADDRESS.json (DIR made when missing)");
  fleet_job(fleet_save, [&](std::ostream& out) { return RunFleetConfigSave(fleet_options, fleet_folder, out); });
  auto* fleet_report = fleet->add_subcommand("report", "each device's configuration report as HTML");
  add_out_option(*fleet_report, "into DIR/LONG_ADDRESS.html (DIR made when missing)");
  fleet_job(fleet_report, [&](std::ostream& out) { return RunFleetReport(fleet_options, fleet_folder, out); });

  auto* simulate = app.add_subcommand(
      "simulate",
      "serve the simulated transmitter (kept in --state FILE), or a loop of them, to other hosts over HART-IP "
      "(a gateway) or a serial line (a multidrop loop) until SIGINT or SIGTERM, then save their states");
  SimulateOptions served;
  // --listen, --udp and --psk-file are kept as pointers so that --serial can exclude them.
  auto* listen = simulate
                     ->add_option("--listen", served.listen,
                                  "serve HART-IP at HOST:PORT (the loopback address unless told otherwise; port 0: "
                                  "any free one, printed)")
                     ->type_name("HOST:PORT")
                     ->capture_default_str();
  auto* udp = simulate->add_flag("--udp", served.udp, "HART-IP over UDP instead of TCP");
  AddCountOption(*simulate, "--max-sessions", served.max_sessions, "HART-IP sessions at once",
                 ddc::transport::kMostSessions)
      ->capture_default_str();
  // Counts TCP connections that have not yet started a session, on top of --max-sessions.
  AddCountOption(*simulate, "--max-uninitiated", served.max_uninitiated,
                 "HART-IP TCP connections yet to initiate a session, on top of the sessions; one more closes the "
                 "oldest of them",
                 ddc::transport::kMostUninitiated)
      ->capture_default_str();
  // The upper bound is all sessions plus all uninitiated connections, and no default is captured.
  AddCountOption(*simulate, "--max-per-address", served.max_per_address,
                 "HART-IP TCP connections from one peer address, sessions included (no bound unless given)",
                 ddc::transport::kMostSessions + ddc::transport::kMostUninitiated);
  simulate
      ->add_option("--devices", served.devices,
                   "serve N transmitters (1 to 16) on one loop (of 2 or more, device k has tag TAG-kk, polling "
                   "address k and device id 00a51c + k), each kept in its own state file (--state NAME.EXT for device "
                   "0, NAME-k.EXT beside it for the others); or the devices a JSON file names: "
                   "{\"devices\": [{\"tag\": T, \"polling_address\": N, \"state\": FILE}, ...]}")
      ->type_name("N|FILE");
  std::string served_keys;
  auto* served_keys_option =
      simulate
          ->add_option("--psk-file", served_keys,
                       "secured HART-IP (TLS with pre-shared keys): the clients, one a line: IDENTITY HEXKEY rw|ro "
                       "(ro: reads only); '#' starts a comment; the file must be private (chmod 600)")
          ->type_name("FILE");
  // With CheckedTransformer, "required" and "optional" become the enum value and any other word is
  // refused.
  const std::map<std::string, ddc::transport::hartip::SecurityMode> modes{
      {"required", ddc::transport::hartip::SecurityMode::kRequired},
      {"optional", ddc::transport::hartip::SecurityMode::kOptional}};
  // Value-initialized, and copied into served only when --security was given.
  ddc::transport::hartip::SecurityMode mode{};
  auto* mode_option = simulate
                          ->add_option("--security", mode,
                                       "with --psk-file: required (the default) refuses version 1 clients; optional "
                                       "takes them beside secured ones, marked insecure in the audit log")
                          ->transform(CLI::CheckedTransformer(modes))
                          ->type_name("required|optional");
  simulate->add_flag("--insecure", served.security.insecure,
                     "serve HART-IP without keys on an address other hosts reach (refused otherwise)");
  simulate->add_option("--serial", served.serial, "serve on the serial port PATH instead, as a HART modem reaches it")
      ->type_name("PATH")
      ->excludes(listen)
      ->excludes(udp)
      ->excludes(served_keys_option);
  std::string baud, level, level_profile;
  // baud, level and level-profile are kept as text: ParsedBy checks them during parsing, and the
  // callback parses them again into served.run.
  auto* baud_option = simulate
                          ->add_option("--baud", baud,
                                       "each exchange takes the time its request and reply take on an FSK line at "
                                       "B bit/s (1200 on a HART loop)")
                          ->type_name("B")
                          ->check(ParsedBy(ddc::transport::ParseBaud));
  auto* level_option =
      simulate->add_option("--level", level, "the surface is held M metres above the empty calibration point")
          ->type_name("M")
          ->check(ParsedBy(ddc::sim::ParseLevel));
  auto* profile_option = simulate
                             ->add_option("--level-profile", level_profile,
                                          "the surface moves: sine:MIN,MAX,PERIOD or ramp:MIN,MAX,PERIOD (metres, "
                                          "metres, seconds; from MIN to MAX and back)")
                             ->type_name("PROFILE")
                             ->check(ParsedBy(ddc::sim::ParseLevelProfile))
                             ->excludes(level_option);
  simulate->callback([&] {
    if (*baud_option) served.run.baud = ddc::transport::ParseBaud(baud);
    if (*level_option) served.run.level = ddc::sim::ParseLevel(level);
    if (*profile_option) served.run.level_profile = ddc::sim::ParseLevelProfile(level_profile);
    if (*served_keys_option) served.security.psk_file = served_keys;
    if (*mode_option) served.security.mode = mode;
    live = true;
    job = [&](std::ostream& out) {
      // The state file and the stats counter come from the global options, so --state and --stats
      // apply to the served transmitter.
      const auto simulated = chosen_device();
      RunSimulate(served, simulated.state, simulated.stats.get(), out);
    };
  });

  auto* audit_log = app.add_subcommand(
      "audit-log", "the audit log of a secured HART-IP server (--device hartips://...): its sessions, newest first");
  AddJsonFlag(*audit_log, json);
  // The audit log is read from the device named by --device, through chosen_device.
  audit_log->callback([&] { job = [&](std::ostream& out) { RunAuditLog(chosen_device(), json, out); }; });

  auto* serve = app.add_subcommand(
      "serve",
      "serve the browser configurator for the device over HTTP (a page and its JSON API) until SIGINT or SIGTERM");
  ServeOptions serving;
  serve
      ->add_option("--listen", serving.listen,
                   "serve at HOST:PORT (the loopback address unless told otherwise; elsewhere only with TLS and a "
                   "password; port 0: any free one, printed)")
      ->type_name("HOST:PORT")
      ->capture_default_str();
  // Between 1 and 1000 connections at once, and between 1 and 300 seconds for each request.
  serve
      ->add_option("--max-connections", serving.max_connections,
                   "connections at once; one more ends the one that has waited longest for its request")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  serve
      ->add_option("--request-timeout", serving.request_timeout,
                   "seconds a connection has to send each request in full before it is closed")
      ->check(CLI::Range(1, 300))
      ->capture_default_str();
  std::string certificate, key, password_file;
  auto* certificate_option =
      serve->add_option("--cert", certificate, "serve over TLS with the certificate (chain) of this PEM file")
          ->type_name("FILE");
  auto* key_option = serve->add_option("--key", key, "the certificate's private key, a PEM file")
                         ->type_name("FILE")
                         ->needs(certificate_option);
  // --cert and --key need each other, and --self-signed excludes both, so TLS comes either from a
  // given pair or from one made at start.
  certificate_option->needs(key_option);
  serve
      ->add_flag("--self-signed", serving.self_signed,
                 "serve over TLS with a key and certificate made at start; its SHA-256 fingerprint is printed")
      ->excludes(certificate_option)
      ->excludes(key_option);
  auto* password_option = serve
                              ->add_option("--password-file", password_file,
                                           "ask for a login: FILE holds lines \"operator PASSWORD\" and \"viewer "
                                           "PASSWORD\" and no one but its owner may read it; without it, the "
                                           "environment's DDC_SERVE_OPERATOR_PASSWORD and DDC_SERVE_VIEWER_PASSWORD")
                              ->type_name("FILE");
  // Between 1 and 86400 seconds.
  serve->add_option("--session-timeout", serving.session_timeout, "seconds without a request after which a login ends")
      ->check(CLI::Range(1, 86400))
      ->capture_default_str();
  serve
      ->add_option("--devices", serving.devices,
                   "the devices the page may choose from, a device list as ddc fleet takes it (else a scan's)")
      ->type_name("FILE");
  serve->callback([&] {
    // Only the options that were given are copied into serving.
    if (*certificate_option) serving.certificate = certificate;
    if (*key_option) serving.key = key;
    if (*password_option) serving.password_file = password_file;
    live = true;
    job = [&](std::ostream& out) {
      auto served_device = chosen_device();
      // The device is marked with StateHolder::kServer before it is handed to RunServe.
      served_device.state_holder = StateHolder::kServer;
      RunServe(serving, served_device, out);
    };
  });

  auto* log =
      app.add_subcommand("log", "the change log (see --log): who wrote what or ran which method, when and from where");
  std::size_t tail = 0;
  // PositiveNumber refuses 0, so --tail is either absent or at least 1.
  auto* tail_option =
      log->add_option("--tail", tail, "only the last N changes")->type_name("N")->check(CLI::PositiveNumber);
  AddJsonFlag(*log, json);
  log->callback([&] {
    job = [&](std::ostream& out) {
      // The same resolution that writes use through chosen_device, so ddc log reads the file the
      // changes were appended to.
      const auto file = change_log();
      if (!file) throw Refusal("the simulated transmitter without --state keeps no change log: name one with --log");
      RunLog(*file, *tail_option ? std::optional(tail) : std::nullopt, json, out);
    };
  });

  app.add_subcommand("register", "register the component's classes (its own DllRegisterServer)")->callback([&] {
    // Registration takes no options, so these jobs capture nothing.
    job = [](std::ostream& out) { RunRegistration(true, out); };
  });
  app.add_subcommand("unregister", "remove the component's registration (its own DllUnregisterServer)")->callback([&] {
    job = [](std::ostream& out) { RunRegistration(false, out); };
  });

  auto* completion = app.add_subcommand("completion", "print the shell completion script for ddc");
  completion->add_subcommand("bash", "the bash completion script, with the description's names")->callback([&] {
    // The script is built from the app's own option tree plus the description's variable, method
    // and menu names.
    job = [&](std::ostream& out) { out << BashCompletion(app, NameLists()); };
  });
  completion->require_subcommand(1);
  app.add_subcommand("man", "print this manual as the man page ddc.1 (roff)")->callback([&] {
    // The page is generated from the same app, with the build's version.
    job = [&](std::ostream& out) { out << ManPage(app, DDC_VERSION); };
  });

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, the version or the error; a code equal to kDone passes through,
    // and any other code becomes kBadInput.
    return app.exit(e) == exit_code::kDone ? exit_code::kDone : exit_code::kBadInput;  // --help is no error
  }
  // Output of jobs that are not live collects here and reaches stdout only when the job ends
  // without an exception, or with a RefusedNow.
  std::ostringstream buffered;
  // Prints the stats line to stderr only with --stats, both on success and on failure.
  const auto counted = [&] {
    if (show_stats) std::cerr << StatsLine(*stats);
  };
  try {
    job(live ? std::cout : buffered);
  } catch (const std::exception& e) {
    // A refusal after output refuses the outcome of work done (a code that unlocks nothing): the
    // work is shown. Before any output it refused the work, and nothing was done.
    if (dynamic_cast<const RefusedNow*>(&e)) std::cout << buffered.str();
    // stdout is flushed before the error goes to stderr, so on one terminal the error follows any
    // output already shown.
    std::cout << std::flush;
    // With --json the error is a JSON object carrying the same exit code the process returns;
    // otherwise it is one "ddc:" line.
    if (json) std::cerr << Serialize({{"error", e.what()}, {"exit_code", ExitCodeOf(e)}}) << '\n';
    else std::cerr << "ddc: " << e.what() << '\n';
    counted();
    return ExitCodeOf(e);
  }
  std::cout << buffered.str() << std::flush;
  counted();
  // exit_status stays kDone unless a job that compares, config diff or a fleet command, has set
  // it.
  return exit_status;
}
