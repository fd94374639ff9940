#pragma once
// ddc serve: the browser configurator, a web page and the JSON API it uses, served over HTTP.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tools/ddc/view/connection.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace ddc::tool {

class Configurator;

inline constexpr const char* kDefaultServeListen = "127.0.0.1:8080";

struct ServeOptions {
  std::string listen = kDefaultServeListen;  // HOST:PORT; port 0: any free one
  // Connections served at once. One more ends the connection that has waited longest for its
  // request, or is refused while every connection has a request being answered.
  std::size_t max_connections = 64;
  // Seconds a connection has to send each request in full (line, headers and body), from its
  // start or from the previous answer; it is closed when they pass.
  unsigned request_timeout = 5;
  // TLS with the certificate and key of these PEM files, or with a key and certificate made at
  // start (its fingerprint printed).
  std::optional<std::filesystem::path> certificate;
  std::optional<std::filesystem::path> key;
  bool self_signed = false;
  // The roles' passwords (see ReadPasswordFile); else those of the environment (see
  // PasswordsOfEnvironment). With a password every request of the API but the login's needs a
  // session.
  std::optional<std::filesystem::path> password_file;
  unsigned session_timeout = 15 * 60;  // seconds without a request that end a login
  // A device list (see ParseDeviceList) the page may choose from; none when empty.
  std::filesystem::path devices;
};

// Refusal unless a server on the host, off loopback, is served with TLS and passwords: anyone on
// the network could otherwise read and write the device, or read a password on the wire.
void RequireProtected(const std::string& host, bool tls, bool passwords);

// Whether a request with the Host header reaches a server that listens on host: on loopback, a
// loopback name (a page elsewhere whose name is made to resolve here, by DNS rebinding, is
// refused); on a name or address, that one, in any case; on every address (0.0.0.0, ::), any.
bool HostAdmitted(const std::string& host, const std::string& header);

// Serves the device's configurator until SIGINT or SIGTERM. Says where it serves on out first.
// Refusal for an address it cannot listen on; the device is opened and its data set read before
// it listens.
void RunServe(const ServeOptions& serve, const DeviceOptions& device, std::ostream& out);

// A request read in full (its method, path, parameters, headers and body) answered as the server
// answers it on a loopback address: refused by its checks of Host and Content-Type, or answered
// by the JSON routes. Without a socket, for a fuzzer.
void Respond(Configurator& device, httplib::Request& req, httplib::Response& res);

}  // namespace ddc::tool
