// Any request to the configurator, given as its method, path, language, Host and Content-Type on
// a line each and then its body, answered as the server answers it, through its checks and its
// route table, without a socket: with a status the API gives, and a JSON body or the report's HTML.

#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/ddc/serve/configurator.h"
#include "tools/ddc/serve/serve.h"

namespace {

// A request's own statuses: 500 would be a failure of the server itself, and no device here fails.
constexpr int kStatuses[] = {200, 202, 400, 403, 404, 405, 409, 413, 415};

// The text's first line, taken from it.
std::string_view Line(std::string_view& text) {
  const auto end = std::min(text.find('\n'), text.size());
  const auto line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  return line;
}

ddc::tool::Configurator* device = nullptr;

}  // namespace

// The device is opened and its data set read once, before the first input and its time-out.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  device = new ddc::tool::Configurator(ddc::tool::DeviceOptions{});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  httplib::Request req;
  req.method = Line(text);
  req.path = Line(text);
  if (const auto lang = Line(text); !lang.empty()) req.params.emplace("lang", lang);
  req.headers.emplace("Host", Line(text));
  req.headers.emplace("Content-Type", Line(text));
  req.body = text;
  httplib::Response res;
  ddc::tool::Respond(*device, req, res);
  const bool known = std::find(std::begin(kStatuses), std::end(kStatuses), res.status) != std::end(kStatuses);
  const bool html = res.status == 200 && res.get_header_value("Content-Type") == "text/html; charset=utf-8";
  if (!known || (!html && nlohmann::json::parse(res.body, nullptr, false).is_discarded())) std::abort();
  return 0;
}
