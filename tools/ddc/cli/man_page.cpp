// ddc man.

#include "man_page.h"

#include <sstream>

#include "completion.h"

namespace ddc::tool {

namespace {

// Text as roff shows it: backslashes and hyphens escaped, no line taken for a request.
std::string Roff(std::string_view text) {
  while (text.ends_with('\n')) text.remove_suffix(1);
  std::string out;
  for (const char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
    if (c == '\n') out += "\\&";  // a line of its own that starts with '.' or '\'' stays text
  }
  return out;
}

// The help flag is left out of each command: every one has it, as the program's options say.
bool Shown(const CLI::Option& option, bool top) {
  return !option.get_group().empty() && (top || !option.check_lname("help"));
}

std::string Usage(const CLI::Option& option) {
  if (option.get_positional()) return option.get_name();
  std::string names;
  for (const auto& name : OptionNames(option)) names += (names.empty() ? "" : ", ") + name;
  return option.get_expected_max() > 0 ? names + " " + option.get_type_name() : names;
}

void Options(const CLI::App& app, std::ostream& out) {
  for (const auto* option : app.get_options()) {
    if (!Shown(*option, app.get_parent() == nullptr)) continue;
    out << ".TP\n.B " << Roff(Usage(*option)) << '\n' << Roff(option->get_description()) << '\n';
  }
}

std::string Arguments(const CLI::App& app) {
  std::string arguments;
  for (const auto* option : app.get_options())
    if (option->get_positional()) arguments += " " + option->get_name() + (option->get_expected_max() > 1 ? "..." : "");
  return arguments;
}

void Commands(const CLI::App& app, const std::string& path, std::ostream& out) {
  for (const auto* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    const auto name = path + " " + sub->get_name();
    out << ".SS \"" << Roff(name + Arguments(*sub)) << "\"\n" << Roff(sub->get_description()) << '\n';
    Options(*sub, out);
    Commands(*sub, name, out);
  }
}

}  // namespace

std::string ManPage(const CLI::App& app, std::string_view version) {
  const auto program = app.get_name();
  auto what = app.get_description();
  if (what.starts_with(program + ": ")) what.erase(0, program.size() + 2);  // the name stands before it
  std::ostringstream out;
  out << ".TH " << "DDC 1 \"\" \"" << Roff(program + " " + std::string(version)) << "\" \"User Commands\"\n"
      << ".SH NAME\n" << Roff(program) << " \\- " << Roff(what) << '\n'
      << ".SH SYNOPSIS\n.B " << Roff(program) << "\n[\\fIOPTIONS\\fR] \\fICOMMAND\\fR ...\n"
      << ".SH OPTIONS\n";
  Options(app, out);
  out << ".SH COMMANDS\n";
  Commands(app, program, out);
  out << ".SH \"EXIT STATUS\"\n.nf\n" << Roff(app.get_footer()) << "\n.fi\n";
  return out.str();
}

}  // namespace ddc::tool
