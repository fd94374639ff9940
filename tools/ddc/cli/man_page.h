#pragma once
// The manual page ddc.1, made from the command definitions as --help is, so the two never differ.

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

namespace ddc::tool {

// The page in roff (man(7)): name, synopsis, the program's options, each command with its
// arguments and options, and the footer of --help as the exit status.
std::string ManPage(const CLI::App& app, std::string_view version);

}  // namespace ddc::tool
