#pragma once
// TLS for the configurator: the server's certificate and key, read from files or made at start,
// and one connection's TLS over its socket.

#include <openssl/types.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace ddc::tool {

// A server's TLS settings: its certificate and key, TLS 1.2 at least.
class TlsServerContext {
 public:
  // Refusal for files that cannot be read, hold no PEM certificate or key, or do not match.
  static TlsServerContext FromFiles(const std::filesystem::path& certificate, const std::filesystem::path& key);
  // A new key (EC P-256) and a certificate for the host signed by it, valid for a year.
  static TlsServerContext SelfSigned(const std::string& host);

  SSL_CTX* Get() const { return context_.get(); }
  // The SHA-256 of the certificate as a browser shows it: "AB:CD:...".
  std::string Fingerprint() const;

 private:
  explicit TlsServerContext(SSL_CTX* context);
  std::shared_ptr<SSL_CTX> context_;
};

// One connection's TLS over a non-blocking socket. Each step waits for the socket through `wait`
// (POLLIN or POLLOUT), which answers false once the step may wait no longer.
class TlsConnection {
 public:
  using Wait = std::function<bool(short events)>;

  TlsConnection(const TlsServerContext& context, int socket);
  ~TlsConnection();
  TlsConnection(const TlsConnection&) = delete;
  TlsConnection& operator=(const TlsConnection&) = delete;

  // The handshake; false when it failed or waited too long.
  bool Accept(const Wait& wait);
  // What arrived, at most size bytes; 0 or less when the peer closed, failed or waited too long.
  ssize_t Receive(char* data, std::size_t size, const Wait& wait);
  ssize_t Send(const char* data, std::size_t size, const Wait& wait);
  // Decrypted bytes that wait to be received.
  bool Pending() const;

 private:
  // Repeats step while it only waits for the socket; its result.
  int Step(const std::function<int()>& step, const Wait& wait);

  SSL* ssl_;
};

}  // namespace ddc::tool
