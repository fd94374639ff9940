// ddc: the command-line host of the device description component.

#include <CLI/CLI.hpp>

#include <chrono>
#include <functional>
#include <iostream>
#include <sstream>

#include "completion.h"
#include "describe_read_write.h"
#include "identity.h"
#include "items.h"
#include "register.h"
#include "run.h"
#include "simulate.h"
#include "table.h"
#include "tools/ddc/serve/serve.h"
#include "tools/ddc/view/device_view.h"
#include "tools/ddc/view/exit_codes.h"
#include "tools/ddc/view/item_kinds.h"
#include "tools/ddc/view/set_values.h"
#include "tools/ddc/view/texts.h"

namespace {

using namespace ddc::tool;

constexpr int kMaxSimDelayMs = 10000;

// Every error is one line on stderr.
std::string OneLineFailure(const CLI::App*, const CLI::Error& e) {
  return "ddc: " + std::string(e.what()) + " (see --help)\n";
}

std::vector<std::string> KindOptionNames() {
  std::vector<std::string> names;
  for (const auto& k : kKinds) names.emplace_back(k.name);
  return names;
}

void AddSetOption(CLI::App& command, std::vector<std::string>& settings) {
  const auto help = "NAME=VALUE: variable NAME holds VALUE (repeatable); " + std::string(kValueRule);
  command.add_option("--set", settings, help)->type_name("NAME=VALUE")->allow_extra_args(false);
}

void AddLanguageOption(CLI::App& command, std::string& lang) {
  const CLI::Validator tag(
      [](std::string& text) { return IsLanguageTag(text) ? std::string() : "a language is two lower-case letters"; },
      "");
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
  return command.add_option(name, count, help)->type_name("N")->check(CLI::Range(std::size_t{1}, most));
}

// The exit codes, for the end of --help.
std::string ExitCodesFooter() {
  std::string footer = "Exit codes:";
  for (const auto& [code, meaning] : kExitCodes) footer += "\n  " + std::to_string(code) + "  " + std::string(meaning);
  return footer + '\n';
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"ddc: the device description of the Sondaris S level transmitter, through a reference host", "ddc"};
  app.require_subcommand(1);
  app.failure_message(OneLineFailure);
  app.footer(ExitCodesFooter());
  std::function<void(std::ostream&)> job;
  bool live = false;  // shown as it goes, not only once complete

  DeviceOptions device;
  std::string state_file;
  auto* device_option =
      app.add_option("--device", device.device,
                     "the device the commands talk to: sim (the simulated transmitter built in), "
                     "hartip://HOST[:PORT] (HART-IP over TCP, port 5094 unless given), hartip+udp://HOST[:PORT] "
                     "or serial:PATH (a HART modem)")
          ->type_name("URI")
          ->capture_default_str();
  auto* state_option = app.add_option("--state", state_file,
                                      "keep the simulated transmitter's parameters in FILE between runs (JSON; "
                                      "created when missing, refused and left alone when not its state)")
                           ->type_name("FILE");
  int sim_delay_ms = 0;
  app.add_option("--sim-delay", sim_delay_ms,
                 "the simulated transmitter answers each request MS milliseconds late, as over a slow link, "
                 "so that a run can be aborted by hand")
      ->type_name("MS")
      ->check(CLI::Range(0, kMaxSimDelayMs));
  const auto chosen_device = [&] {
    if (*state_option) device.state = state_file;
    device.sim_delay = std::chrono::milliseconds(sim_delay_ms);
    return device;
  };
  // show and dump stay offline unless a device is named.
  const auto named_device = [&]() -> std::optional<DeviceOptions> {
    if (!*device_option && !*state_option) return std::nullopt;
    return chosen_device();
  };

  auto* identity = app.add_subcommand("identity", "the identity answers of the component");
  std::string icon_dir;
  auto* icons = identity->add_option("--icons", icon_dir,
                                     "also write the two icons as 24-bit BMP files into DIR (created if needed)");
  identity->callback(
      [&] { job = [&](std::ostream& out) { RunIdentity(*icons ? std::optional(icon_dir) : std::nullopt, out); }; });

  auto* items = app.add_subcommand("items", "the registered items in registration order, then counts per kind");
  std::string kind;
  items->add_option("--kind", kind, "only items of this kind")->check(CLI::IsMember(KindOptionNames()));
  items->callback([&] { job = [&](std::ostream& out) { RunItems(KindByName(kind), out); }; });

  auto* show = app.add_subcommand(
      "show", "one item of any kind, computed against the given values (over the device's when one is named)");
  std::string name;
  bool as_json = false;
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

  std::string lang(kEnglish);
  auto* describe = app.add_subcommand(
      "describe",
      "the identity, then the menu tree with each variable's value and unit as read from the device, "
      "and whether it is valid and writable at the current access level");
  std::string menu = ddc::names::root_menu;
  describe->add_option("MENU", menu, "the menu to start from")->capture_default_str();
  AddLanguageOption(*describe, lang);
  describe->callback([&] { job = [&](std::ostream& out) { RunDescribe(chosen_device(), menu, lang, out); }; });

  auto* read = app.add_subcommand("read", "read variables from the device and show them");
  std::vector<std::string> names;
  read->add_option("NAME", names, "the variables")->required();
  AddLanguageOption(*read, lang);
  read->callback([&] { job = [&](std::ostream& out) { RunRead(chosen_device(), names, lang, out); }; });

  auto* write = app.add_subcommand(
      "write", "write variables to the device, in order, then show the values that changed (refresh reads included)");
  std::vector<std::string> assignments;
  write
      ->add_option("NAME=VALUE", assignments,
                   "VALUE: a number, an entry's value or text, bits (values or texts joined by ','), or text; each "
                   "is checked against type, entries, limits, validity and the access level before anything is sent")
      ->required();
  AddLanguageOption(*write, lang);
  write->callback([&] { job = [&](std::ostream& out) { RunWrite(chosen_device(), assignments, lang, out); }; });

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
  run->callback([&] {
    live = true;
    job = [&](std::ostream& out) {
      RunMethodCommand(chosen_device(), method, *fail_option ? std::optional(fail_at) : std::nullopt, lang, out);
    };
  });

  auto* table = app.add_subcommand("table", "the 32-point linearisation table, through its transfer methods");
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
  table_read->callback([&] {
    live = true;
    job = [&](std::ostream& out) {
      RunTableRead(chosen_device(), *csv_option ? std::optional(csv_file) : std::nullopt,
                   *plot_option ? std::optional(plot_file) : std::nullopt, lang, out);
    };
  });
  auto* table_write = table->add_subcommand(
      "write",
      "download the table of a CSV file (as table read --csv writes it) to the device; refused, with its "
      "line, before anything is sent when the file is no such table");
  table_write->add_option("FILE", csv_file, "the CSV file")->required();
  AddLanguageOption(*table_write, lang);
  table_write->callback([&] {
    live = true;
    job = [&](std::ostream& out) { RunTableWrite(chosen_device(), csv_file, lang, out); };
  });

  auto* simulate = app.add_subcommand(
      "simulate",
      "serve the simulated transmitter (kept in --state FILE) to other hosts over HART-IP or a serial "
      "line until SIGINT or SIGTERM, then save its state");
  SimulateOptions served;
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
  AddCountOption(*simulate, "--max-uninitiated", served.max_uninitiated,
                 "HART-IP TCP connections yet to initiate a session, on top of the sessions; one more closes the "
                 "oldest of them",
                 ddc::transport::kMostUninitiated)
      ->capture_default_str();
  AddCountOption(*simulate, "--max-per-address", served.max_per_address,
                 "HART-IP TCP connections from one peer address, sessions included (no bound unless given)",
                 ddc::transport::kMostSessions + ddc::transport::kMostUninitiated);
  simulate->add_option("--serial", served.serial, "serve on the serial port PATH instead, as a HART modem reaches it")
      ->type_name("PATH")
      ->excludes(listen)
      ->excludes(udp);
  simulate->callback([&] {
    live = true;
    job = [&](std::ostream& out) { RunSimulate(served, chosen_device().state, out); };
  });

  auto* serve = app.add_subcommand(
      "serve",
      "serve the browser configurator for the device over HTTP (a page and its JSON API) until SIGINT or SIGTERM");
  ServeOptions serving;
  serve
      ->add_option("--listen", serving.listen,
                   "serve at HOST:PORT (the loopback address unless told otherwise; port 0: any free one, printed)")
      ->type_name("HOST:PORT")
      ->capture_default_str();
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
  serve->callback([&] {
    live = true;
    job = [&](std::ostream& out) {
      auto served_device = chosen_device();
      served_device.state_holder = StateHolder::kServer;
      RunServe(serving, served_device, out);
    };
  });

  app.add_subcommand("register", "register the component's classes (its own DllRegisterServer)")->callback([&] {
    job = [](std::ostream& out) { RunRegistration(true, out); };
  });
  app.add_subcommand("unregister", "remove the component's registration (its own DllUnregisterServer)")->callback([&] {
    job = [](std::ostream& out) { RunRegistration(false, out); };
  });

  auto* completion = app.add_subcommand("completion", "print the shell completion script for ddc");
  completion->add_subcommand("bash", "the bash completion script")->callback([&] {
    job = [&](std::ostream& out) { out << BashCompletion(app); };
  });
  completion->require_subcommand(1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == exit_code::kDone ? exit_code::kDone : exit_code::kBadInput;  // --help is no error
  }
  std::ostringstream buffered;
  try {
    job(live ? std::cout : buffered);
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "ddc: " << e.what() << '\n';
    return ExitCodeOf(e);
  }
  std::cout << buffered.str();
  return exit_code::kDone;
}
