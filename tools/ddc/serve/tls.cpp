/*
 * Builds OpenSSL server contexts, either from PEM files or from a new P-256 key and a self-signed
 * certificate for the host, and wraps one SSL object per socket. Each context allows TLS 1.2 or
 * newer and no renegotiation. A TlsConnection runs its handshake, reads and writes through Step,
 * which repeats an OpenSSL call while it asks for the socket to become readable or writable and
 * the caller's wait still allows it. Errors are read through OpenSslError, which empties the
 * thread's error queue so that a later call does not report an old error.
 */
#include "tls.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cstdio>
#include <stdexcept>

#include "host/transport/random.h"
#include "tools/ddc/view/refusal.h"

namespace ddc::tool {

namespace {

// Counted from now for notAfter: 365 days, so a year in most cases.
constexpr long kValidSeconds = 365L * 24 * 60 * 60;
constexpr long kClockSkewSeconds = 60 * 60;  // valid from an hour ago, for a client whose clock is behind

// A unique_ptr whose deleter is the library's free function, held as a stateless type, so each
// object is freed with its matching function at no extra size.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;
using Extension = Owned<X509_EXTENSION, X509_EXTENSION_free>;

// The library's latest error, in its own words.
std::string OpenSslError() {
  // Kept when the queue holds no error.
  char text[256] = "unknown error";
  if (const auto code = ERR_get_error()) ERR_error_string_n(code, text, sizeof text);
  // Drops any entries left behind so they do not show up at a later failure.
  ERR_clear_error();
  return text;
}

// Throws runtime_error, not Refusal: used where the library itself fails rather than where given
// files are bad.
void Require(bool done, const std::string& what) {
  if (!done) throw std::runtime_error(what + ": " + OpenSslError());
}

SSL_CTX* NewServerContext() {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  Require(context, "no TLS context");
  // Refuses SSL 3, TLS 1.0 and TLS 1.1 handshakes.
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
  return context;
}

bool IsAddress(const std::string& host) {
  // Sized for an IPv6 address, which also holds an IPv4 one; only the result of inet_pton is used.
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

void AddSubjectAltName(X509* certificate, const std::string& host) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Both issuer and subject are this certificate, as it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  const auto name = (IsAddress(host) ? "IP:" : "DNS:") + host;
  const Extension extension(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, name.c_str()));
  Require(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "the certificate's name");
}

Certificate SignedCertificate(EVP_PKEY* key, const std::string& host) {
  Certificate certificate(X509_new());
  // Version 2 is X.509 v3 (versions count from 0), which extensions such as subjectAltName need.
  Require(certificate && X509_set_version(certificate.get(), 2) == 1, "no certificate");
  unsigned char serial[16];
  Require(transport::RandomFilled(serial), "no serial number");
  // Clearing the top bit keeps the 16 random bytes, up to 127 bits, a positive integer in DER.
  serial[0] &= 0x7F;  // a positive number
  const Owned<BIGNUM, BN_free> number(BN_bin2bn(serial, sizeof serial, nullptr));
  Require(number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get())), "no serial number");
  // notBefore lies an hour before now, notAfter a year after.
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kClockSkewSeconds);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), kValidSeconds);
  auto* subject = X509_get_subject_name(certificate.get());
  // Length -1 lets the library measure the C string itself.
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1,
                             0);
  // Issuer equal to subject makes the certificate self-issued.
  X509_set_issuer_name(certificate.get(), subject);
  AddSubjectAltName(certificate.get(), host);
  // The public key is set before signing, since the signature covers it.
  Require(X509_set_pubkey(certificate.get(), key) == 1 && X509_sign(certificate.get(), key, EVP_sha256()) > 0,
          "the certificate could not be signed");
  return certificate;
}

}  // namespace

// Copies share one SSL_CTX, freed with SSL_CTX_free when the last copy goes.
TlsServerContext::TlsServerContext(SSL_CTX* context) : context_(context, SSL_CTX_free) {}

TlsServerContext TlsServerContext::FromFiles(const std::filesystem::path& certificate,
                                             const std::filesystem::path& key) {
  TlsServerContext tls(NewServerContext());
  // The chain file holds the server's certificate first, then any intermediates.
  if (SSL_CTX_use_certificate_chain_file(tls.Get(), certificate.c_str()) != 1)
    throw Refusal("the certificate " + certificate.string() + " cannot be used: " + OpenSslError());
  if (SSL_CTX_use_PrivateKey_file(tls.Get(), key.c_str(), SSL_FILETYPE_PEM) != 1)
    throw Refusal("the key " + key.string() + " cannot be used: " + OpenSslError());
  // Rejects a key that is valid but not the one whose public half the certificate carries.
  if (SSL_CTX_check_private_key(tls.Get()) != 1)
    throw Refusal("the key " + key.string() + " is not the certificate's: " + OpenSslError());
  return tls;
}

TlsServerContext TlsServerContext::SelfSigned(const std::string& host) {
  const Key key(EVP_EC_gen("P-256"));
  Require(key != nullptr, "no key");
  const auto certificate = SignedCertificate(key.get(), host);
  TlsServerContext tls(NewServerContext());
  Require(
      SSL_CTX_use_certificate(tls.Get(), certificate.get()) == 1 && SSL_CTX_use_PrivateKey(tls.Get(), key.get()) == 1,
      "the certificate could not be used");
  return tls;
}

std::string TlsServerContext::Fingerprint() const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  // Hashes the certificate loaded into the context; with SHA-256 size is 32, giving 32 hex pairs
  // and 31 colons, 95 characters.
  Require(X509_digest(SSL_CTX_get0_certificate(Get()), EVP_sha256(), digest, &size) == 1, "no fingerprint");
  std::string text;
  for (unsigned n = 0; n < size; ++n) {
    char hex[4];
    // Four bytes fit a colon, two hex digits and the terminating NUL.
    std::snprintf(hex, sizeof hex, n == 0 ? "%02X" : ":%02X", digest[n]);
    text += hex;
  }
  return text;
}

TlsConnection::TlsConnection(const TlsServerContext& context, int socket) : ssl_(SSL_new(context.Get())) {
  // The SSL object reads and writes the socket but does not own it; the caller closes it.
  Require(ssl_ && SSL_set_fd(ssl_, socket) == 1, "no TLS connection");
}

TlsConnection::~TlsConnection() {
  // A single call sends close_notify and returns without reading the peer's.
  SSL_shutdown(ssl_);  // once, without waiting: the socket is closed next
  SSL_free(ssl_);
  // Clears errors left by a shutdown on a peer already gone, so they do not reach the next
  // connection's calls on this thread.
  ERR_clear_error();
}

bool TlsConnection::Accept(const Wait& wait) {
  // SSL_accept returns 1 only once the handshake has completed.
  return Step([this] { return SSL_accept(ssl_); }, wait) == 1;
}

ssize_t TlsConnection::Receive(char* data, std::size_t size, const Wait& wait) {
  // Returns the bytes read, or -1 when the peer closed, the read failed or the wait gave up.
  return Step([&] { return SSL_read(ssl_, data, static_cast<int>(size)); }, wait);
}

ssize_t TlsConnection::Send(const char* data, std::size_t size, const Wait& wait) {
  return Step([&] { return SSL_write(ssl_, data, static_cast<int>(size)); }, wait);
}

// Bytes already decrypted inside the SSL object do not make the socket readable, so a poll would
// miss them.
bool TlsConnection::Pending() const { return SSL_pending(ssl_) > 0; }

// A positive result is returned as is; otherwise SSL_get_error tells whether the call needs the
// socket readable (POLLIN) or writable (POLLOUT), and the call repeats after a successful wait.
// Any other error, or a wait that answers false, clears the queue and yields -1.
int TlsConnection::Step(const std::function<int()>& step, const Wait& wait) {
  for (;;) {
    const int done = step();
    if (done > 0) return done;
    const int error = SSL_get_error(ssl_, done);
    if (error == SSL_ERROR_WANT_READ && wait(POLLIN)) continue;
    if (error == SSL_ERROR_WANT_WRITE && wait(POLLOUT)) continue;
    ERR_clear_error();
    return -1;
  }
}

}  // namespace ddc::tool
