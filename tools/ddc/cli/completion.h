#pragma once
// Shell completion generated from the command definitions themselves, so it always offers what
// --help describes.

#include <CLI/CLI.hpp>

#include <string>

namespace ddc::tool {

// A bash completion script for the program of app: its subcommands (nested too) and the options
// of each, with file names after an option that takes a value.
std::string BashCompletion(const CLI::App& app);

}  // namespace ddc::tool
