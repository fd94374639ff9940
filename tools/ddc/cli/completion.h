#pragma once
// Shell completion generated from the command definitions themselves, so it always offers what
// --help describes.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace ddc::tool {

// Names an argument of some subcommands takes: the shell variable that holds them, the names, and
// the subcommand paths ("read", "table write") whose arguments they complete.
struct CompletedNames {
  std::string variable;
  std::vector<std::string> names;
  std::vector<std::string> paths;
};

// A bash completion script for the program of app: its subcommands (nested too) and the options
// of each, with file names after an option that takes a value, and the names of the lists where a
// subcommand takes them.
std::string BashCompletion(const CLI::App& app, const std::vector<CompletedNames>& lists = {});

// The names CLI11 knows an option by, "-h" and "--help".
std::vector<std::string> OptionNames(const CLI::Option& option);

}  // namespace ddc::tool
