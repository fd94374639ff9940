// ddc: the command-line host of the device description component.

#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>
#include <sstream>

#include "commands.h"
#include "completion.h"
#include "item_kinds.h"
#include "set_values.h"

namespace {

using namespace ddc::tool;

// Every error is one line on stderr.
std::string OneLineFailure(const CLI::App*, const CLI::Error& e) {
  // Turns every CLI11 parse error into one line, with a pointer to --help.
  return "ddc: " + std::string(e.what()) + " (see --help)\n";
}

// Feeds the IsMember check on --kind, so any kind name not in kKinds fails while parsing.
std::vector<std::string> KindOptionNames() {
  std::vector<std::string> names;
  for (const auto& k : kKinds) names.emplace_back(k.name);
  return names;
}

void AddSetOption(CLI::App& command, std::vector<std::string>& settings) {
  const auto help = "NAME=VALUE: variable NAME holds VALUE (repeatable); " + std::string(kValueRule);
  // allow_extra_args(false) makes each --set take exactly one NAME=VALUE; more values need the
  // option repeated.
  command.add_option("--set", settings, help)
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"ddc: computes the items of the device description through a reference host", "ddc"};
  app.require_subcommand(1);
  app.failure_message(OneLineFailure);
  // Set by the chosen subcommand's callback during parsing. Both the top level and completion
  // require a subcommand, so a successful parse always leaves run set.
  std::function<void(std::ostream&)> run;

  auto* identity = app.add_subcommand("identity", "the identity answers of the component");
  std::string icon_dir;
  auto* icons = identity->add_option("--icons", icon_dir,
                                     "also write the two icons as 24-bit BMP files into DIR (created if needed)");
  identity->callback([&] {
    // The option object is true only when --icons was given, so an empty icon_dir is never passed
    // on otherwise.
    run = [&](std::ostream& out) { RunIdentity(*icons ? std::optional(icon_dir) : std::nullopt, out); };
  });

  auto* items = app.add_subcommand("items", "the registered items in registration order, then counts per kind");
  std::string kind;
  items->add_option("--kind", kind, "only items of this kind")->check(CLI::IsMember(KindOptionNames()));
  items->callback([&] { run = [&](std::ostream& out) { RunItems(KindByName(kind), out); }; });

  auto* show = app.add_subcommand("show", "one item of any kind, computed against the given values");
  std::string name;
  bool as_json = false;
  // show and dump share this vector; only one subcommand runs, so it never mixes their settings.
  std::vector<std::string> settings;
  show->add_option("NAME", name, "the item's name")->required();
  show->add_flag("--json", as_json, "print the item's object of the dump");
  AddSetOption(*show, settings);
  show->callback([&] { run = [&](std::ostream& out) { RunShow(name, as_json, settings, out); }; });

  auto* dump = app.add_subcommand("dump", "every item computed against the given values, as one JSON document");
  AddSetOption(*dump, settings);
  dump->callback([&] { run = [&](std::ostream& out) { RunDump(settings, out); }; });

  app.add_subcommand("register", "register the component's classes (its own DllRegisterServer)")
      ->callback([&] { run = [](std::ostream& out) { RunRegistration(true, out); }; });
  app.add_subcommand("unregister", "remove the component's registration (its own DllUnregisterServer)")
      ->callback([&] { run = [](std::ostream& out) { RunRegistration(false, out); }; });

  auto* completion = app.add_subcommand("completion", "print the shell completion script for ddc");
  completion->add_subcommand("bash", "the bash completion script")->callback([&] {
    run = [&](std::ostream& out) { out << BashCompletion(app); };
  });
  completion->require_subcommand(1);

  // On a parse error or --help, this macro returns from main with CLI11's exit code.
  CLI11_PARSE(app, argc, argv);
  // Output is buffered so that a failure prints only its error line; stdout gets the whole result
  // only after success.
  std::ostringstream out;
  try {
    run(out);
  } catch (const std::exception& e) {
    std::cerr << "ddc: " << e.what() << '\n';
    return 1;
  }
  std::cout << out.str();
  return 0;
}
