#pragma once
// OpenSSL's part of secured HART-IP, for TLS on TCP and DTLS on UDP alike: the pre-shared-key
// cipher suites, a server's lookup of a client's slot by the identity it presents, a client's
// credential, and a failed handshake in words. Internal: not installed, so that hosts building
// against the reference host need no OpenSSL headers.

#include <openssl/ssl.h>

#include <string>

#include "host/transport/psk.h"

namespace ddc::transport::tls {

// AES-128 with pre-shared keys, in GCM, CBC with SHA-256, and CCM (TLS 1.2 and DTLS 1.2 names).
inline constexpr const char* kPskCiphers = "PSK-AES128-GCM-SHA256:PSK-AES128-CBC-SHA256:PSK-AES128-CCM";

// TLS 1.2 only: the version every PSK suite above runs on.
void UseTls12(SSL_CTX* context);

// A server context: the PSK suites, and each client's key found by its identity; an unknown
// identity fails the handshake. `slots` must outlive the context. The protocol versions are the
// caller's.
void ServeSlots(SSL_CTX* context, const PskSlots& slots);
// The slot the client of a completed handshake presented.
const PskSlot* ClientSlot(const SSL* connection, const PskSlots& slots);

// A client context: the PSK suites and the credential, which must outlive the context.
void PresentCredential(SSL_CTX* context, const PskCredential& credential);

// Why a handshake failed, from the OpenSSL error it failed with: the key is wrong, the identity
// unknown, no cipher suite or version shared, or OpenSSL's own words.
std::string HandshakeFailure(unsigned long openssl_error);

}  // namespace ddc::transport::tls
