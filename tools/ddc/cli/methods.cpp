// ddc methods, ddc help and ddc status.

#include "methods.h"

#include "ddc/component.h"
#include "outline.h"
#include "presentation.h"
#include "session.h"
#include "tools/ddc/view/item_help.h"
#include "tools/ddc/view/navigation.h"
#include "tools/ddc/view/page_texts.h"
#include "tools/ddc/view/status_bar.h"
#include "tools/ddc/view/value_text.h"
#include "tools/ddc/view/view_json.h"

namespace ddc::tool {

namespace {

// The number of spaces that sets a method's help line under its label line.
constexpr std::size_t kHelpIndent = 4;

// A null field prints as kNoValue; any other value must hold a string, or get throws.
std::string Text(const Json& value) { return value.is_null() ? std::string(kNoValue) : value.get<std::string>(); }

// A null status value gives kNoValue. Otherwise the texts of the set bits are joined with ", ",
// e.g. bits "A" and "B" give "A, B", and no bits at all give the "status_ok" page text.
std::string StatusBits(const Json& status, const std::string& lang) {
  if (status["value"].is_null()) return std::string(kNoValue);
  std::string bits;
  for (const auto& bit : status["bits"]) bits += (bits.empty() ? "" : ", ") + bit["text"].get<std::string>();
  return bits.empty() ? PageText("status_ok", lang) : bits;
}

// The rows always come in this order. Tag and error text go through Text because either may be
// null.
void PrintStatus(const Json& status, const std::string& lang, std::ostream& out) {
  const auto& connection = status["connection"];
  Columns columns;
  columns.Row({PageText("device", lang), connection["device"]});
  columns.Row({PageText("link", lang), connection["link"]});
  columns.Row({PageText("tag", lang), Text(connection["tag"])});
  columns.Row({PageText("access", lang), status["access"]["text"]});
  columns.Row({PageText("status", lang), StatusBits(status["device_status"], lang)});
  columns.Row({PageText("error", lang), Text(status["error"]["text"])});
  columns.Row({PageText("refreshed", lang), status["refreshed"]});
  columns.Print(out);
}

}  // namespace

void RunMethods(const DeviceOptions& device, const std::string& lang, bool json, std::ostream& out) {
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  connection.Run([&] {
    // UserMethods is first called inside ReadFor; the list that is printed comes from a second
    // call made after ReadFor returns.
    connection.ReadFor([&] { UserMethods(host, lang); });
    const auto methods = UserMethods(host, lang);
    // Returning here ends the lambda, so JSON output never gets the text listing as well.
    if (json) return PrintJson({{"methods", MethodsJson(methods)}}, out);
    for (const auto& method : methods) {
      // For example: "Zero trim  (zero_trim, needs an unlock code)".
      out << method.label << "  (" << method.name << (method.needs_unlock ? ", needs an unlock code" : "") << ")\n";
      if (!method.help.empty()) out << std::string(kHelpIndent, ' ') << method.help << '\n';
    }
  });
}

void RunHelp(const std::string& name, const std::optional<DeviceOptions>& device, const std::string& lang, bool json,
             std::ostream& out) {
  // The same function is handed to Session and then called again on the session's host to get the
  // help that is printed.
  const auto help_of = [&](refhost::ReferenceHost& host) { return HelpJson(host, name, lang); };
  Session session({}, device, help_of);
  const auto help = help_of(session.Host());
  if (json) PrintJson(help, out);
  else PrintOutline(help, out, 0);
}

void RunStatus(const DeviceOptions& device, const std::string& lang, bool json, std::ostream& out) {
  Connection connection(CreateDataModel(), device);
  auto& host = connection.Host();
  connection.Run([&] {
    // Every status variable is read before StatusJson builds its result from the host, and the
    // current system time serves as the refresh time.
    for (const auto& variable : StatusVariables()) connection.Access().Read(variable);
    const auto status = StatusJson(host, device.device, std::chrono::system_clock::now(), lang);
    if (json) PrintJson(status, out);
    else PrintStatus(status, lang, out);
  });
}

}  // namespace ddc::tool
