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
constexpr int kUnsupportedMediaType = 415;
constexpr int kServerError = 500;
constexpr int kBadGateway = 502;  // the device failed, or its link
constexpr const char* kJson = "application/json";
constexpr const char* kIndex = "index.html";
constexpr auto kEventWait = std::chrono::milliseconds(500);
constexpr auto kKeepAlive = std::chrono::seconds(1);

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
  } catch (const std::exception& error) {
    Fail(res, kBadGateway, error.what());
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

void Route(httplib::Server& server, Configurator& device) {
  server.Get("/api/identity", [&](const httplib::Request&, httplib::Response& res) {
    Answering(res, [&] {
      auto identity = device.Identity();
      identity["icons"] = {{"device", "/api/icons/device.png"}, {"manufacturer", "/api/icons/manufacturer.png"}};
      Answer(res, kOk, identity);
    });
  });
  server.Get("/api/icons/device.png",
             [](const httplib::Request&, httplib::Response& res) { ServeIcon(res, CreateKernelInformation()->DeviceIcon()); });
  server.Get("/api/icons/manufacturer.png", [](const httplib::Request&, httplib::Response& res) {
    ServeIcon(res, CreateKernelInformation()->ManufacturerIcon());
  });
  server.Get(R"(/api/menus/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.Menu(req.matches[1], Language(req))); });
  });
  server.Get(R"(/api/variables/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.Variable(req.matches[1], Language(req))); });
  });
  server.Put(R"(/api/variables/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.Write(req.matches[1], Body(req), Language(req))); });
  });
  server.Post(R"(/api/methods/([^/]+))", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] {
      const std::string name = req.matches[1];
      device.StartMethod(name, Language(req));
      Answer(res, kAccepted, {{"method", name}, {"events", "/api/methods/" + name + "/events"}});
    });
  });
  server.Get(R"(/api/methods/([^/]+)/events)", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { StreamEvents(res, device.EventsOf(req.matches[1])); });
  });
  server.Get("/api/table", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.ReadTable(Language(req))); });
  });
  server.Put("/api/table", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.WriteTable(Body(req), Language(req))); });
  });
  server.Post("/api/table/from-csv", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.PointsOfCsv(Body(req))); });
  });
  server.Post("/api/table/to-csv", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.CsvOfPoints(Body(req))); });
  });
  server.Post("/api/table/plot", [&](const httplib::Request& req, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.PlotOfPoints(Body(req))); });
  });
  server.Get("/api/dump", [&](const httplib::Request&, httplib::Response& res) {
    Answering(res, [&] { Answer(res, kOk, device.Dump()); });
  });
  server.Get("/", [](const httplib::Request& req, httplib::Response& res) { ServeFile(req, res, kIndex); });
  server.Get(R"(/([A-Za-z0-9_-]+\.[a-z]+))",
             [](const httplib::Request& req, httplib::Response& res) { ServeFile(req, res, req.matches[1].str()); });
}

void Guard(httplib::Server& server) {
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!SendsBody(req) || IsJson(req)) return httplib::Server::HandlerResponse::Unhandled;
    Fail(res, kUnsupportedMediaType, "a request that changes the device carries Content-Type: application/json");
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (res.body.empty())
      Fail(res, res.status, res.status == kNotFound ? "nothing at " + req.path : "refused (HTTP " + std::to_string(res.status) + ")");
  });
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Fail(res, kServerError, "the request failed");
  });
}

int Listen(httplib::Server& server, const transport::hartip::Endpoint& at) {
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
  Guard(server);
  Route(server, device);
  const int port = Listen(server, at);
  if (port < 0) throw Refusal("cannot listen on " + listen);
  out << "serving the configurator on http://" << transport::hartip::Endpoint{at.host, static_cast<std::uint16_t>(port)}.ToString()
      << "/ until SIGINT or SIGTERM" << std::endl;
  const StopOnSignal stop(signals, [&] { server.stop(); });
  server.listen_after_bind();
  out << "stopped" << std::endl;
}

}  // namespace ddc::tool
