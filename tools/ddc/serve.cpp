#include "serve.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "bmp.h"
#include "configurator.h"
#include "ddc/component.h"
#include "host/transport/hartip.h"
#include "stop_signals.h"
#include "texts.h"
#include "web_files.h"

namespace ddc::tool {

namespace {

constexpr int kOk = 200;
constexpr int kAccepted = 202;
constexpr int kForbidden = 403;
constexpr int kUnsupportedMediaType = 415;
constexpr int kServerError = 500;
constexpr int kBadGateway = 502;  // the device failed, or its link
constexpr const char* kJson = "application/json";
constexpr const char* kIndex = "index.html";
constexpr auto kEventWait = std::chrono::milliseconds(500);
constexpr auto kKeepAlive = std::chrono::seconds(1);
constexpr std::size_t kMaxBody = 1 << 20;  // a table's CSV takes about a kilobyte

struct MediaType {
  std::string_view extension;
  const char* type;
};

const MediaType kMediaTypes[] = {
    {".html", "text/html; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"}, {".png", "image/png"}, {".svg", "image/svg+xml"},
};

const char* MediaTypeOf(std::string_view name) {
  for (const auto& known : kMediaTypes)
    if (name.ends_with(known.extension)) return known.type;
  return "application/octet-stream";
}

void Answer(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  res.set_content(Serialize(body), kJson);
}

void Fail(httplib::Response& res, int status, const std::string& error) { Answer(res, status, {{"error", error}}); }

// The answer of a request the configurator handles, its failures as JSON errors.
template <class Handle>
void Answering(httplib::Response& res, Handle handle) {
  try {
    handle();
  } catch (const ApiError& error) {
    Fail(res, error.Status(), error.what());
  } catch (const RefusedNow& refusal) {
    Fail(res, kConflict, refusal.what());
  } catch (const Refusal& refusal) {
    Fail(res, kBadRequest, refusal.what());
  } catch (const host::HostError& error) {
    Fail(res, kBadGateway, error.what());
  } catch (const transport::TransportError& error) {
    Fail(res, kBadGateway, error.what());
  } catch (const DeviceFailure& error) {
    Fail(res, kBadGateway, error.what());
  } catch (const std::exception& error) {
    Fail(res, kServerError, error.what());
  }
}

// The language asked for with ?lang=, English without one.
std::string Language(const httplib::Request& req) {
  const auto lang = req.has_param("lang") ? req.get_param_value("lang") : std::string(kEnglish);
  if (!IsLanguageTag(lang)) throw ApiError(kBadRequest, "lang: a language is two lower-case letters");
  return lang;
}

Json Body(const httplib::Request& req) {
  auto body = Json::parse(req.body, nullptr, false);
  if (body.is_discarded()) throw ApiError(kBadRequest, "the body is no JSON");
  return body;
}

// application/json, parameters such as charset aside.
bool IsJson(const httplib::Request& req) {
  auto type = req.get_header_value("Content-Type");
  type = type.substr(0, type.find(';'));
  std::erase_if(type, [](unsigned char c) { return std::isspace(c); });
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  return type == kJson;
}

// A request with a body. A page elsewhere may send a form here, but no JSON without asking first.
bool SendsBody(const httplib::Request& req) { return req.method != "GET" && req.method != "HEAD"; }

void ServeFile(const httplib::Request& req, httplib::Response& res, std::string_view name) {
  const auto files = WebFiles();
  const auto file = std::find_if(files.begin(), files.end(), [&](const WebFile& f) { return f.name == name; });
  if (file == files.end()) return Fail(res, kNotFound, "nothing at " + req.path);
  res.set_content(std::string(file->content), MediaTypeOf(name));
}

void ServeIcon(httplib::Response& res, const std::shared_ptr<Picture>& icon) {
  if (!icon) return Fail(res, kNotFound, "the component has no such icon");
  res.set_content(PngOf(*icon), "image/png");
}

// The run's events as server-sent events, from its first, until its end.
void StreamEvents(httplib::Response& res, std::shared_ptr<const RunEvents> events) {
  res.set_header("Cache-Control", "no-cache");
  auto sent = std::make_shared<std::size_t>(0);
  res.set_chunked_content_provider("text/event-stream", [events, sent](std::size_t, httplib::DataSink& sink) {
    for (const auto& event : events->After(*sent, kEventWait)) {
      const auto text = "event: " + event.kind + "\ndata: " + Serialize(event.data) + "\n\n";
      if (!sink.write(text.data(), text.size())) return false;
      ++*sent;
      if (event.kind == "end") sink.done();
    }
    return true;
  });
}

using Request = httplib::Request;

std::string Name(const Request& req) { return req.matches[1]; }

std::string EventsPath(const std::string& method) { return "/api/methods/" + method + "/events"; }

// The answer to a run started: where its events are.
Json Started(const std::string& method) { return {{"method", method}, {"events", EventsPath(method)}}; }

Json WithIcons(Json identity) {
  identity["icons"] = {{"device", "/api/icons/device.png"}, {"manufacturer", "/api/icons/manufacturer.png"}};
  return identity;
}

// A request the configurator answers with JSON: its method and path, the status of a success,
// and what answers it.
struct JsonRoute {
  const char* method;
  const char* path;
  int status;
  Json (*answer)(Configurator& device, const Request& req);
};

const JsonRoute kJsonRoutes[] = {
    {"GET", "/api/identity", kOk, [](Configurator& d, const Request&) { return WithIcons(d.Identity()); }},
    {"GET", R"(/api/menus/([^/]+))", kOk,
     [](Configurator& d, const Request& req) { return d.Menu(Name(req), Language(req)); }},
    {"GET", R"(/api/variables/([^/]+))", kOk,
     [](Configurator& d, const Request& req) { return d.Variable(Name(req), Language(req)); }},
    {"PUT", R"(/api/variables/([^/]+))", kOk,
     [](Configurator& d, const Request& req) { return d.Write(Name(req), Body(req), Language(req)); }},
    {"POST", R"(/api/methods/([^/]+))", kAccepted,
     [](Configurator& d, const Request& req) {
       d.StartMethod(Name(req), Language(req));
       return Started(Name(req));
     }},
    {"POST", "/api/methods/current/abort", kAccepted, [](Configurator& d, const Request&) { return d.AbortRun(); }},
    {"GET", "/api/table", kOk, [](Configurator& d, const Request& req) { return d.ReadTable(Language(req)); }},
    {"PUT", "/api/table", kOk, [](Configurator& d, const Request& req) { return d.WriteTable(Body(req), Language(req)); }},
    {"POST", "/api/table", kAccepted,
     [](Configurator& d, const Request& req) { return Started(d.StartTableWrite(Body(req), Language(req))); }},
    {"GET", "/api/table/points", kOk, [](Configurator& d, const Request& req) { return d.HeldTable(Language(req)); }},
    {"POST", "/api/table/from-csv", kOk, [](Configurator& d, const Request& req) { return d.PointsOfCsv(Body(req)); }},
    {"POST", "/api/table/to-csv", kOk, [](Configurator& d, const Request& req) { return d.CsvOfPoints(Body(req)); }},
    {"POST", "/api/table/plot", kOk, [](Configurator& d, const Request& req) { return d.PlotOfPoints(Body(req)); }},
    {"GET", "/api/dump", kOk, [](Configurator& d, const Request&) { return d.Dump(); }},
};

void Register(httplib::Server& server, std::string_view method, const char* path, httplib::Server::Handler handler) {
  if (method == "GET") server.Get(path, std::move(handler));
  else if (method == "PUT") server.Put(path, std::move(handler));
  else server.Post(path, std::move(handler));
}

void Route(httplib::Server& server, Configurator& device) {
  for (const auto& route : kJsonRoutes)
    Register(server, route.method, route.path, [&device, &route](const Request& req, httplib::Response& res) {
      Answering(res, [&] { Answer(res, route.status, route.answer(device, req)); });
    });
  server.Get(EventsPath("([^/]+)"), [&](const Request& req, httplib::Response& res) {
    Answering(res, [&] { StreamEvents(res, device.EventsOf(Name(req))); });
  });
  server.Get("/api/icons/device.png",
             [](const Request&, httplib::Response& res) { ServeIcon(res, CreateKernelInformation()->DeviceIcon()); });
  server.Get("/api/icons/manufacturer.png", [](const Request&, httplib::Response& res) {
    ServeIcon(res, CreateKernelInformation()->ManufacturerIcon());
  });
  server.Get("/", [](const Request& req, httplib::Response& res) { ServeFile(req, res, kIndex); });
  server.Get(R"(/([A-Za-z0-9_-]+\.[a-z]+))",
             [](const Request& req, httplib::Response& res) { ServeFile(req, res, Name(req)); });
}

// A host name or address of this machine's loopback interface.
bool IsLoopback(std::string_view host) { return host == "localhost" || host == "::1" || host.starts_with("127."); }

// The host a Host header names, without its port or the brackets of an IPv6 address.
std::string_view HostNamed(std::string_view header) {
  if (header.starts_with('[')) return header.substr(1, header.find(']') - 1);
  return header.substr(0, header.find(':'));
}

// Served on the loopback address, it answers only requests addressed to a loopback name: a page
// elsewhere whose own name is made to resolve to this machine (DNS rebinding) would otherwise be
// of the same origin, and could read and write the device.
void Guard(httplib::Server& server, bool loopback) {
  server.set_pre_routing_handler([loopback](const httplib::Request& req, httplib::Response& res) {
    if (loopback && !IsLoopback(HostNamed(req.get_header_value("Host")))) {
      Fail(res, kForbidden, "served to this machine only: the request must be addressed to a loopback name");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!SendsBody(req) || IsJson(req)) return httplib::Server::HandlerResponse::Unhandled;
    Fail(res, kUnsupportedMediaType, "a request that changes the device carries Content-Type: application/json");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (res.body.empty())
      Fail(res, res.status, res.status == kNotFound ? "nothing at " + req.path : "refused (HTTP " + std::to_string(res.status) + ")");
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Fail(res, kServerError, "the request failed");  // thrown outside Answering: nothing the device did
  });
}

// Reusing an address that is not listening any more, as after a restart, but not sharing a port
// another server listens on (the library's default also sets SO_REUSEPORT): a second server there
// would take part of the requests, for a device of its own.
void ReuseAddressOnly(socket_t socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

int Listen(httplib::Server& server, const transport::hartip::Endpoint& at) {
  server.set_socket_options(ReuseAddressOnly);
  if (at.port == 0) return server.bind_to_any_port(at.host);
  return server.bind_to_port(at.host, at.port) ? at.port : -1;
}

}  // namespace

void RunServe(const std::string& listen, const DeviceOptions& options, std::ostream& out) {
  const auto at = Opening([&] { return transport::hartip::ParseEndpoint(listen); });
  const StopSignals signals;  // before any thread starts
  Configurator device(options);
  httplib::Server server;
  server.set_keep_alive_timeout(kKeepAlive.count());  // stopping waits for idle connections this long
  server.set_payload_max_length(kMaxBody);
  Guard(server, IsLoopback(at.host));
  Route(server, device);
  const int port = Listen(server, at);
  if (port < 0) throw std::runtime_error("cannot listen on " + listen);
  out << "serving the configurator on http://" << transport::hartip::Endpoint{at.host, static_cast<std::uint16_t>(port)}.ToString()
      << "/ until SIGINT or SIGTERM" << std::endl;
  const StopOnSignal stop(signals, [&] { server.stop(); });
  server.listen_after_bind();
  out << "stopped" << std::endl;
}

}  // namespace ddc::tool
