#include "serve.h"

#include <fcntl.h>
#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <regex>
#include <vector>

#include "configurator.h"
#include "ddc/component.h"
#include "host/transport/hartip.h"
#include "login.h"
#include "tls.h"
#include "tools/ddc/view/bmp.h"
#include "tools/ddc/view/fleet.h"
#include "tools/ddc/view/page_texts.h"
#include "tools/ddc/view/stop_signals.h"
#include "tools/ddc/view/texts.h"
#include "web_files.h"

namespace ddc::tool {

namespace {

constexpr int kOk = 200;
constexpr int kAccepted = 202;
constexpr int kUnauthorized = 401;
constexpr int kForbidden = 403;
constexpr int kMethodNotAllowed = 405;
constexpr int kPayloadTooLarge = 413;
constexpr int kUnsupportedMediaType = 415;
constexpr int kTooManyRequests = 429;
constexpr int kServerError = 500;
constexpr int kBadGateway = 502;  // the device failed, or its link
constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kIndex = "index.html";
constexpr auto kEventWait = std::chrono::milliseconds(500);
constexpr std::size_t kMaxBody = 1 << 20;  // a table's CSV takes about a kilobyte
constexpr int kMaxDepth = 64;              // the bodies the API takes nest three levels deep
// What one request may take on the wire, line, headers and a chunked body's framing included.
constexpr std::size_t kMaxRequestBytes = 2 * kMaxBody + (64 << 10);
constexpr auto kWriteTimeout = std::chrono::seconds(5);
constexpr auto kStopCheck = std::chrono::milliseconds(200);  // how soon a waiting connection sees the server stop

using Clock = std::chrono::steady_clock;

// Set on the thread that answered a request without reading all of its body: the rest would be
// taken for the next request, so its connection carries none.
thread_local bool body_left_unread = false;

struct MediaType {
  std::string_view extension;
  const char* type;
};

const MediaType kMediaTypes[] = {
    {".html", kHtml}, {".css", "text/css; charset=utf-8"},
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
    Json body = {{"error", error.what()}};
    body.update(error.Details());
    Answer(res, error.Status(), body);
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

// The language asked for with ?lang=, else the offered one Accept-Language prefers, else English.
std::string Language(const Configurator& device, const httplib::Request& req) {
  if (!req.has_param("lang")) return PreferredLanguage(req.get_header_value("Accept-Language"), device.Languages());
  const auto lang = req.get_param_value("lang");
  if (!IsLanguageTag(lang)) throw ApiError(kBadRequest, "lang: a language is two lower-case letters");
  return lang;
}

// ?refresh=1: the user's refresh, everything shown read again.
Configurator::Reading ReadingOf(const httplib::Request& req) {
  return req.has_param("refresh") && req.get_param_value("refresh") == "1" ? Configurator::Reading::kAfresh
                                                                           : Configurator::Reading::kWhatIsNotCurrent;
}

// The body as JSON, its nesting bounded before anything walks or copies it.
Json Body(const httplib::Request& req) {
  const auto bounded = [](int depth, Json::parse_event_t event, Json&) {
    const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxDepth)
      throw ApiError(kBadRequest, "the body is nested deeper than " + std::to_string(kMaxDepth) + " levels");
    return true;
  };
  auto body = Json::parse(req.body, bounded, false);
  if (body.is_discarded()) throw ApiError(kBadRequest, "the body is no JSON");
  return body;
}

// The body as it arrives, however it is framed, into body; false, answered, when it passes the
// limit or cannot be read.
bool ReadBody(const httplib::ContentReader& read, std::string& body, httplib::Response& res) {
  bool over = false;
  const bool whole = read([&](const char* data, std::size_t size) {
    over = body.size() + size > kMaxBody;
    if (!over) body.append(data, size);
    return !over;
  });
  if (whole) return true;
  body_left_unread = true;
  res.set_header("Connection", "close");
  if (over || res.status == kPayloadTooLarge) Fail(res, kPayloadTooLarge, "the body is over 1 MiB");
  else Fail(res, kBadRequest, "the body could not be read");
  return false;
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

bool IsServedMethod(const std::string& method) {
  return method == "GET" || method == "HEAD" || method == "PUT" || method == "POST";
}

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

constexpr const char* kConfigLoadEvents = "/api/config/load/events";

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
  Json (*answer)(Configurator& device, const Request& req, const Actor& by);
};

const JsonRoute kJsonRoutes[] = {
    {"GET", "/api/identity", kOk,
     [](Configurator& d, const Request&, const Actor&) { return WithIcons(d.Identity()); }},
    {"GET", "/api/menus", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.TopMenus(Language(d, req)); }},
    {"GET", "/api/methods", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.Methods(Language(d, req)); }},
    {"GET", "/api/status", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.Status(Language(d, req)); }},
    {"GET", "/api/texts", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.Texts(Language(d, req)); }},
    {"GET", R"(/api/menus/([^/]+))", kOk,
     [](Configurator& d, const Request& req, const Actor&) {
       return d.Menu(Name(req), Language(d, req), ReadingOf(req));
     }},
    {"GET", R"(/api/variables/([^/]+))", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.Variable(Name(req), Language(d, req)); }},
    {"PUT", R"(/api/variables/([^/]+))", kOk,
     [](Configurator& d, const Request& req, const Actor& by) {
       return d.Write(Name(req), Body(req), Language(d, req), by);
     }},
    {"POST", R"(/api/methods/([^/]+))", kAccepted,
     [](Configurator& d, const Request& req, const Actor& by) {
       d.StartMethod(Name(req), Language(d, req), by);
       return Started(Name(req));
     }},
    {"POST", "/api/methods/current/abort", kAccepted,
     [](Configurator& d, const Request&, const Actor&) { return d.AbortRun(); }},
    {"POST", "/api/table/read", kOk,
     [](Configurator& d, const Request& req, const Actor& by) { return d.ReadTable(Language(d, req), by); }},
    {"PUT", "/api/table", kOk,
     [](Configurator& d, const Request& req, const Actor& by) {
       return d.WriteTable(Body(req), Language(d, req), by);
     }},
    {"POST", "/api/table", kAccepted,
     [](Configurator& d, const Request& req, const Actor& by) {
       return Started(d.StartTableWrite(Body(req), Language(d, req), by));
     }},
    {"GET", "/api/table/points", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.HeldTable(Language(d, req)); }},
    {"POST", "/api/table/from-csv", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.PointsOfCsv(Body(req)); }},
    {"POST", "/api/table/to-csv", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.CsvOfPoints(Body(req)); }},
    {"POST", "/api/table/plot", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.PlotOfPoints(Body(req)); }},
    {"GET", "/api/dump", kOk, [](Configurator& d, const Request&, const Actor&) { return d.Dump(); }},
    {"GET", "/api/devices", kOk, [](Configurator& d, const Request&, const Actor&) { return d.Devices(); }},
    {"POST", "/api/devices/scan", kOk, [](Configurator& d, const Request&, const Actor&) { return d.ScanDevices(); }},
    {"POST", "/api/devices/select", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return WithIcons(d.SelectDevice(Body(req))); }},
    {"POST", "/api/config/diff", kOk,
     [](Configurator& d, const Request& req, const Actor&) {
       return d.CompareConfiguration(req.body, Language(d, req));
     }},
    {"POST", "/api/config/plan", kOk,
     [](Configurator& d, const Request& req, const Actor&) { return d.PlanConfiguration(req.body, Language(d, req)); }},
    {"POST", "/api/config/load", kAccepted,
     [](Configurator& d, const Request& req, const Actor& by) {
       d.StartLoad(req.body, Language(d, req), by);
       return Json{{"run", kConfigLoad}, {"events", kConfigLoadEvents}};
     }},
};

// A request answered with a document of its own type: what `ddc config save` and `ddc report`
// write. Both read from the device, the table through its read method: a POST.
struct DocumentRoute {
  const char* path;
  const char* type;
  std::string (*answer)(Configurator& device, const Request& req);
};

const DocumentRoute kDocumentRoutes[] = {
    {"/api/config/save", kJson, [](Configurator& d, const Request&) { return d.SaveConfiguration(); }},
    {"/api/report", kHtml, [](Configurator& d, const Request& req) { return d.Report(Language(d, req)); }},
};

const DocumentRoute* DocumentRouteOf(const Request& req) {
  for (const auto& route : kDocumentRoutes)
    if (req.method == "POST" && req.path == route.path) return &route;
  return nullptr;
}

// The JSON route for the request, its path's parts in req.matches; none for a path or method it
// has none for. A HEAD is answered as a GET.
const JsonRoute* RouteOf(Request& req) {
  static const auto patterns = [] {
    std::vector<std::regex> compiled;
    for (const auto& route : kJsonRoutes) compiled.emplace_back(route.path);
    return compiled;
  }();
  const auto method = req.method == "HEAD" ? "GET" : req.method;
  for (std::size_t n = 0; n < std::size(kJsonRoutes); ++n)
    if (method == kJsonRoutes[n].method && std::regex_match(req.path, req.matches, patterns[n])) return &kJsonRoutes[n];
  return nullptr;
}

constexpr const char* kSessionCookie = "ddc_session";

// What a request must bring before it is routed, besides its checks of method and body: the host
// it is addressed to, and a session where passwords are set.
struct Gate {
  std::string host;          // where the server listens
  Logins* logins = nullptr;  // none: no login
  bool secure = false;       // served over TLS: the cookie goes over TLS only
};

// The session token of the request's cookie; empty without one.
std::string SessionToken(const Request& req) {
  const auto cookies = req.get_header_value("Cookie");
  const auto named = std::string(kSessionCookie) + "=";
  for (std::size_t at = 0; at < cookies.size();) {
    const auto end = std::min(cookies.find(';', at), cookies.size());
    auto cookie = std::string_view(cookies).substr(at, end - at);
    while (cookie.starts_with(' ')) cookie.remove_prefix(1);
    if (cookie.starts_with(named)) return std::string(cookie.substr(named.size()));
    at = end + 1;
  }
  return {};
}

// The cookie that holds the token, for the page's requests only: no script reads it, no other
// site's page sends it.
std::string SessionCookie(const std::string& token, bool secure) {
  return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict" +
         (secure ? "; Secure" : "") + (token.empty() ? "; Max-Age=0" : "");
}

// What the page needs before its user has logged in: its files and words, and the login itself.
bool NeedsSession(const Request& req) {
  static constexpr std::string_view kOpen[] = {"/api/login", "/api/logout", "/api/session", "/api/texts"};
  return req.path.starts_with("/api/") && std::find(std::begin(kOpen), std::end(kOpen), req.path) == std::end(kOpen);
}

// What only an operator may ask: a write, a method's run or abort, a table's write, a
// configuration's load, and the choice of another device (the device of every user of the page).
bool ChangesDevice(const Request& req) {
  return req.method == "PUT" ||
         (req.method == "POST" && (req.path.starts_with("/api/methods/") || req.path == "/api/table" ||
                                   req.path == "/api/config/load" || req.path == "/api/devices/select"));
}

// The role of the request's session, when there are logins and it has one.
std::optional<Role> RoleOf(const Gate& gate, const Request& req) {
  return gate.logins ? gate.logins->SessionRole(SessionToken(req)) : std::nullopt;
}

// Whom the request's changes are logged as: the session's role (the configurator's user where it
// asks for no login), and the client's address.
Actor ActorOf(const Gate& gate, const Request& req) {
  const auto role = RoleOf(gate, req);
  return {role ? std::string(RoleName(*role)) : "configurator", req.remote_addr};
}

void AnswerJson(Configurator& device, Request& req, httplib::Response& res, const Gate& gate) {
  if (const auto* document = DocumentRouteOf(req))
    return Answering(res, [&] {
      res.status = kOk;
      res.set_content(document->answer(device, req), document->type);
    });
  const auto* route = RouteOf(req);
  if (!route) return Fail(res, kNotFound, "nothing at " + req.path);
  Answering(res, [&] { Answer(res, route->status, route->answer(device, req, ActorOf(gate, req))); });
}

Json LogIn(const Gate& gate, const Request& req, httplib::Response& res) {
  const auto body = Body(req);
  if (!body.is_object() || !body.contains("password") || !body["password"].is_string())
    throw ApiError(kBadRequest, "the body is {\"password\": text}");
  const auto attempt = gate.logins->LogIn(req.remote_addr, body["password"].get_ref<const std::string&>());
  if (attempt.result == Logins::Attempt::Result::kLockedOut) {
    res.set_header("Retry-After", std::to_string(attempt.retry_after.count()));
    throw ApiError(kTooManyRequests, "too many failed logins from this address: try again in " +
                                         std::to_string(attempt.retry_after.count()) + " s");
  }
  if (attempt.result == Logins::Attempt::Result::kWrong)
    throw ApiError(kUnauthorized, "wrong password", {{"login", true}});
  res.set_header("Set-Cookie", SessionCookie(attempt.token, gate.secure));
  return {{"login", true}, {"role", RoleName(attempt.role)}};
}

Json LogOut(const Gate& gate, const Request& req, httplib::Response& res) {
  gate.logins->LogOut(SessionToken(req));
  res.set_header("Set-Cookie", SessionCookie("", gate.secure));
  return {{"login", true}, {"role", nullptr}};
}

// Whether the server asks for a login, and the role of the request's session.
Json SessionJson(const Gate& gate, const Request& req) {
  const auto role = RoleOf(gate, req);
  return {{"login", gate.logins != nullptr}, {"role", role ? Json(RoleName(*role)) : Json()}};
}

void RouteLogins(httplib::Server& server, const Gate& gate) {
  server.Get("/api/session",
             [&](const Request& req, httplib::Response& res) { Answer(res, kOk, SessionJson(gate, req)); });
  if (!gate.logins) return;
  using SessionAnswer = Json (*)(const Gate&, const Request&, httplib::Response&);
  for (const auto& route : {std::pair<const char*, SessionAnswer>{"/api/login", LogIn}, {"/api/logout", LogOut}})
    server.Post(route.first, [&gate, answer = route.second](const Request& req, httplib::Response& res,
                                                            const httplib::ContentReader& read) {
      auto asked = req;
      if (ReadBody(read, asked.body, res)) Answering(res, [&] { Answer(res, kOk, answer(gate, asked, res)); });
    });
}

void Route(httplib::Server& server, Configurator& device, const Gate& gate) {
  RouteLogins(server, gate);
  server.Get(EventsPath("([^/]+)"), [&](const Request& req, httplib::Response& res) {
    Answering(res, [&] { StreamEvents(res, device.EventsOf(Name(req))); });
  });
  server.Get(kConfigLoadEvents, [&](const Request&, httplib::Response& res) {
    Answering(res, [&] { StreamEvents(res, device.EventsOf(kConfigLoad)); });
  });
  server.Get("/api/icons/device.png",
             [](const Request&, httplib::Response& res) { ServeIcon(res, CreateKernelInformation()->DeviceIcon()); });
  server.Get("/api/icons/manufacturer.png", [](const Request&, httplib::Response& res) {
    ServeIcon(res, CreateKernelInformation()->ManufacturerIcon());
  });
  // The library hands a request over read only, and a PUT's or POST's body still to be read.
  server.Get("/api/.*", [&](const Request& req, httplib::Response& res) {
    auto asked = req;
    AnswerJson(device, asked, res, gate);
  });
  const auto with_body = [&](const Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    auto asked = req;
    if (ReadBody(read, asked.body, res)) AnswerJson(device, asked, res, gate);
  };
  server.Put(".*", with_body);
  server.Post(".*", with_body);
  server.Get("/", [](const Request& req, httplib::Response& res) { ServeFile(req, res, kIndex); });
  server.Get(R"(/([A-Za-z0-9_-]+\.[a-z]+))",
             [](const Request& req, httplib::Response& res) { ServeFile(req, res, Name(req)); });
}

// A part of a numeric address: 0 to 255 in decimal, without the leading zeros some read as octal.
bool IsAddressPart(std::string_view part) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  return error == std::errc() && end == part.data() + part.size() && value <= 255 &&
         (part.size() == 1 || part.front() != '0');
}

// 127.0.0.0 to 127.255.255.255, written as four numbers.
bool IsLoopbackAddress(std::string_view host) {
  int parts = 0;
  for (std::size_t at = 0; at <= host.size(); ++parts) {
    const auto end = std::min(host.find('.', at), host.size());
    if (!IsAddressPart(host.substr(at, end - at))) return false;
    at = end + 1;
  }
  return parts == 4 && host.starts_with("127.");
}

// localhost in any case, also as a fully qualified name (its trailing dot).
bool IsLocalhost(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  constexpr std::string_view kLocalhost = "localhost";
  return std::equal(host.begin(), host.end(), kLocalhost.begin(), kLocalhost.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// A host name or address of this machine's loopback interface, exactly: no name that only begins
// like one.
bool IsLoopback(std::string_view host) { return IsLocalhost(host) || host == "::1" || IsLoopbackAddress(host); }

// 0.0.0.0 or ::, every address of the machine.
bool IsEveryAddress(std::string_view host) { return host.empty() || host == "0.0.0.0" || host == "::"; }

// The same host name, whatever the case, also as a fully qualified name (its trailing dot).
bool SameHost(std::string_view a, std::string_view b) {
  if (a.ends_with('.')) a.remove_suffix(1);
  if (b.ends_with('.')) b.remove_suffix(1);
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The checks before a request is routed and its body read; false, answered, for one refused.
// Served on the loopback address, it answers only requests addressed to a loopback name: a page
// elsewhere whose own name is made to resolve to this machine (DNS rebinding) would otherwise be
// of the same origin, and could read and write the device.
bool Admitted(const Request& req, httplib::Response& res, const Gate& gate) {
  if (!HostAdmitted(gate.host, req.get_header_value("Host")))
    Fail(res, kForbidden,
         IsLoopback(gate.host)
             ? "served to this machine only: the request must be addressed to a loopback name"
             : "the request must be addressed to " + gate.host + ", where the configurator is served");
  else if (!IsServedMethod(req.method))
    Fail(res, kMethodNotAllowed, "no " + req.method + " here");
  else if (SendsBody(req) && !IsJson(req))
    Fail(res, kUnsupportedMediaType, "a request that changes the device carries Content-Type: application/json");
  else if (const auto role = RoleOf(gate, req); gate.logins && NeedsSession(req) && !role)
    Answer(res, kUnauthorized, {{"error", "log in first"}, {"login", true}});
  else if (role && *role != Role::kOperator && ChangesDevice(req))
    Fail(res, kForbidden, "a viewer reads only: log in as the operator to change the device");
  else
    return true;
  body_left_unread = true;
  res.set_header("Connection", "close");
  return false;
}

void Guard(httplib::Server& server, const Gate& gate) {
  server.set_pre_routing_handler([&gate](const Request& req, httplib::Response& res) {
    return Admitted(req, res, gate) ? httplib::Server::HandlerResponse::Unhandled
                                    : httplib::Server::HandlerResponse::Handled;
  });
  server.set_error_handler([](const Request& req, httplib::Response& res) {
    if (res.body.empty())
      Fail(res, res.status, res.status == kNotFound ? "nothing at " + req.path : "refused (HTTP " + std::to_string(res.status) + ")");
  });
  server.set_exception_handler([](const Request&, httplib::Response& res, std::exception_ptr) {
    Fail(res, kServerError, "the request failed");  // thrown outside Answering: nothing the device did
  });
}

using AddressOf = int (*)(int, sockaddr*, socklen_t*);

void NumericAddress(AddressOf address_of, socket_t socket, std::string& ip, int& port) {
  sockaddr_storage at{};
  socklen_t size = sizeof at;
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  if (address_of(socket, reinterpret_cast<sockaddr*>(&at), &size) != 0 ||
      getnameinfo(reinterpret_cast<sockaddr*>(&at), size, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return;
  ip = host;
  port = std::atoi(service);
}

// A connection's socket as requests are read from it, through TLS when given: each request (its
// line, headers and body) must arrive before its deadline and in at most kMaxRequestBytes, so a
// slow or endless one ends instead of holding its thread. Writes wait kWriteTimeout for a peer
// that does not read.
class BoundedStream final : public httplib::Stream {
 public:
  BoundedStream(socket_t socket, std::chrono::seconds timeout, const std::atomic<socket_t>& listening,
                TlsConnection* tls)
      : socket_(socket), timeout_(timeout), listening_(listening), tls_(tls) {}

  // The next request's time and size start now.
  void AwaitRequest() {
    deadline_ = Clock::now() + timeout_;
    read_ = 0;
  }

  bool is_readable() const override { return start_ < end_ || (tls_ && tls_->Pending()) || Wait(POLLIN, deadline_); }
  bool is_writable() const override { return Wait(POLLOUT, Clock::now() + kWriteTimeout); }

  // A read failed: the request's time or size ran out, or the peer closed or failed.
  bool Broken() const { return broken_; }

  // The TLS handshake, in the time of a request; true without TLS.
  bool Handshake() {
    AwaitRequest();
    return !tls_ || tls_->Accept([this](short events) { return Wait(events, deadline_); });
  }

  ssize_t read(char* data, std::size_t size) override {
    if (start_ == end_ && !Fill()) return -1;
    const auto taken = std::min(size, end_ - start_);
    std::memcpy(data, buffer_ + start_, taken);
    start_ += taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* data, std::size_t size) override {
    if (tls_)
      return tls_->Send(data, size, [this](short events) { return Wait(events, Clock::now() + kWriteTimeout); });
    return is_writable() ? send(socket_, data, size, MSG_NOSIGNAL) : -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    NumericAddress(getpeername, socket_, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    NumericAddress(getsockname, socket_, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  bool Fill() {
    const auto room = std::min(sizeof buffer_, kMaxRequestBytes - read_);
    const auto got = read_ == kMaxRequestBytes ? -1
                     : tls_ ? tls_->Receive(buffer_, room, [this](short events) { return Wait(events, deadline_); })
                     : is_readable() ? recv(socket_, buffer_, room, 0)
                                     : -1;
    broken_ = got <= 0;
    if (broken_) return false;
    read_ += static_cast<std::size_t>(got);
    start_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }

  // Ready for events before the deadline; reading ends early when the server stops.
  bool Wait(short events, Clock::time_point deadline) const {
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || (events == POLLIN && listening_ == INVALID_SOCKET)) return false;
      pollfd ready{socket_, events, 0};
      const int found = poll(&ready, 1, static_cast<int>(std::min(left, kStopCheck).count()));
      if (found > 0) return true;  // also for an error or hang-up, which the recv or send then reports
      if (found < 0 && errno != EINTR) return false;
    }
  }

  socket_t socket_;
  std::chrono::seconds timeout_;
  const std::atomic<socket_t>& listening_;
  TlsConnection* tls_;
  Clock::time_point deadline_;
  std::size_t read_ = 0;  // of the current request
  char buffer_[4096];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
  bool broken_ = false;
};

// The connections served at once, at most a maximum. One arriving at the maximum ends the one
// that has waited longest for its request (idle, or its request still arriving), and is refused
// while none waits: a crowd of slow or idle peers cannot keep a good client out.
class Connections {
 public:
  explicit Connections(std::size_t max) : max_(max) {}

  bool Admit(socket_t socket) {
    const std::lock_guard lock(mutex_);
    if (served_.size() >= max_) {
      const auto oldest = std::min_element(served_.begin(), served_.end(), [](const Served& a, const Served& b) {
        return a.waiting != b.waiting ? a.waiting : a.since < b.since;
      });
      if (!oldest->waiting) return false;
      shutdown(oldest->socket, SHUT_RDWR);  // its thread sees the connection end, and closes it
      served_.erase(oldest);
    }
    served_.push_back({socket, true, Clock::now()});
    return true;
  }

  // Waiting for its next request, or with one read and being answered.
  void Waiting(socket_t socket, bool waiting) {
    const std::lock_guard lock(mutex_);
    if (const auto found = Find(socket); found != served_.end()) *found = {socket, waiting, Clock::now()};
  }

  void Leave(socket_t socket) {
    const std::lock_guard lock(mutex_);
    if (const auto found = Find(socket); found != served_.end()) served_.erase(found);
  }

 private:
  struct Served {
    socket_t socket;
    bool waiting;
    Clock::time_point since;
  };

  std::vector<Served>::iterator Find(socket_t socket) {
    return std::find_if(served_.begin(), served_.end(), [&](const Served& s) { return s.socket == socket; });
  }

  std::mutex mutex_;
  std::vector<Served> served_;
  std::size_t max_;
};

// The library's server with the connections bounded: a thread for each connection admitted (and
// one to admit or refuse the next), each request read against its deadline and size.
class BoundedServer final : public httplib::Server {
 public:
  BoundedServer(const ServeOptions& options, const std::optional<TlsServerContext>& tls)
      : connections_(options.max_connections), request_timeout_(options.request_timeout), tls_(tls) {
    new_task_queue = [threads = options.max_connections + 1] { return new httplib::ThreadPool(threads); };
  }

  // Once bound: a burst of connections waits in the kernel's queue to be admitted or refused,
  // rather than the library's five and the rest retrying a second later.
  void QueueBursts() { ::listen(svr_sock_, SOMAXCONN); }

 private:
  bool process_and_close_socket(socket_t socket) override {
    if (connections_.Admit(socket)) {
      Serve(socket);
      connections_.Leave(socket);
    }
    shutdown(socket, SHUT_RDWR);
    close(socket);
    return true;
  }

  void Serve(socket_t socket) {
    std::optional<TlsConnection> tls;
    if (tls_) {
      fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);  // each TLS step waits in the stream's time
      tls.emplace(*tls_, socket);
    }
    BoundedStream stream(socket, request_timeout_, svr_sock_, tls ? &*tls : nullptr);
    if (!stream.Handshake()) return;
    for (bool closed = false; !closed;) {
      connections_.Waiting(socket, true);
      stream.AwaitRequest();
      const bool answered =
          process_request(stream, false, closed, [&](httplib::Request&) { connections_.Waiting(socket, false); });
      if (!answered || stream.Broken() || std::exchange(body_left_unread, false)) break;
    }
  }

  Connections connections_;
  std::chrono::seconds request_timeout_;
  const std::optional<TlsServerContext>& tls_;
};

// Reusing an address that is not listening any more, as after a restart, but not sharing a port
// another server listens on (the library's default also sets SO_REUSEPORT): a second server there
// would take part of the requests, for a device of its own.
void ReuseAddressOnly(socket_t socket) {
  const int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

int Listen(BoundedServer& server, const transport::hartip::Endpoint& at) {
  server.set_socket_options(ReuseAddressOnly);
  const int port = at.port == 0 ? server.bind_to_any_port(at.host) : server.bind_to_port(at.host, at.port) ? at.port : -1;
  if (port >= 0) server.QueueBursts();
  return port;
}

// TLS as the options ask for it, none without.
std::optional<TlsServerContext> TlsOf(const ServeOptions& serve, const std::string& host) {
  if (serve.self_signed) {
    char name[256] = "localhost";
    if (IsEveryAddress(host)) gethostname(name, sizeof name - 1);
    return TlsServerContext::SelfSigned(IsEveryAddress(host) ? name : host);
  }
  if (serve.certificate.has_value() != serve.key.has_value()) throw Refusal("TLS needs both --cert and --key");
  if (!serve.certificate) return std::nullopt;
  return TlsServerContext::FromFiles(*serve.certificate, *serve.key);
}

std::optional<Logins> LoginsOf(const ServeOptions& serve) {
  auto passwords = serve.password_file ? ReadPasswordFile(*serve.password_file) : PasswordsOfEnvironment();
  if (passwords.empty()) return std::nullopt;
  LoginLimits limits;
  limits.session_timeout = std::chrono::seconds(serve.session_timeout);
  return std::make_optional<Logins>(std::move(passwords), limits);
}

}  // namespace

void RequireProtected(const std::string& host, bool tls, bool passwords) {
  if (IsLoopback(host) || (tls && passwords)) return;
  throw Refusal("the configurator is served off this machine (" + (host.empty() ? std::string("every address") : host) +
                ") only with TLS (--cert and --key, or --self-signed) and a password (--password-file, or " +
                kOperatorPasswordVariable + " and " + kViewerPasswordVariable + "); missing: " +
                (tls         ? ""
                 : passwords ? "TLS"
                             : "TLS and ") +
                (passwords ? "" : "a password"));
}

bool HostAdmitted(const std::string& host, const std::string& header) {
  if (IsEveryAddress(host)) return true;  // the login guards it: a page of another name gets no session
  try {
    const auto named = transport::hartip::ParseEndpoint(header).host;
    return IsLoopback(host) ? IsLoopback(named) : SameHost(named, host);
  } catch (const std::invalid_argument&) {
    return false;
  }
}

void RunServe(const ServeOptions& serve, const DeviceOptions& options, std::ostream& out) {
  const auto at = Opening([&] { return transport::hartip::ParseEndpoint(serve.listen); });
  auto logins = LoginsOf(serve);
  RequireProtected(at.host, serve.self_signed || serve.certificate, logins.has_value());
  const auto tls = TlsOf(serve, at.host);
  if (tls) signal(SIGPIPE, SIG_IGN);  // OpenSSL writes to a peer that may have gone
  const StopSignals signals;  // before any thread starts
  Configurator device(options, serve.devices.empty() ? std::vector<std::string>{} : ReadDeviceList(serve.devices));
  BoundedServer server(serve, tls);
  server.set_payload_max_length(kMaxBody);
  const Gate gate{at.host, logins ? &*logins : nullptr, tls.has_value()};
  Guard(server, gate);
  Route(server, device, gate);
  const int port = Listen(server, at);
  if (port < 0) throw std::runtime_error("cannot listen on " + serve.listen);
  if (tls) out << "TLS certificate SHA-256 fingerprint " << tls->Fingerprint() << '\n';
  out << "serving the configurator on " << (tls ? "https" : "http") << "://"
      << transport::hartip::Endpoint{at.host, static_cast<std::uint16_t>(port)}.ToString()
      << "/ until SIGINT or SIGTERM" << std::endl;
  const StopOnSignal stop(signals, [&] { server.stop(); });
  server.listen_after_bind();
  out << "stopped" << std::endl;
}

void Respond(Configurator& device, httplib::Request& req, httplib::Response& res) {
  const Gate loopback{"localhost"};
  if (Admitted(req, res, loopback)) AnswerJson(device, req, res, loopback);
}

}  // namespace ddc::tool
