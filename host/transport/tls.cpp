/*
 * Sets up OpenSSL contexts for pre-shared-key TLS. A server context looks up each client's key in
 * a PskSlots table by the identity the client presents, and a client context presents one
 * PskCredential. Either kind stores a pointer to its key material in the context's ex_data under
 * one process-wide index, and the PSK callback installed beside it reads that pointer back through
 * the connection's context. Nothing is copied, so the slots or credential must outlive the
 * context.
 */
#include "host/transport/tls.h"

#include <openssl/err.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ddc::transport::tls {

namespace {

// Where a context keeps its slots or credential: its own index, as Asio keeps its callbacks in the
// context's application data.
int KeysIndex() {
  // Allocated once, on first use. Server and client contexts share this index, so a context given
  // both slots and a credential keeps only the pointer stored last.
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

template <typename Keys>
const Keys& KeysOf(SSL* connection) {
  // The cast is right only because each callback is installed together with its matching pointer:
  // ServerKey with PskSlots, ClientKey with PskCredential.
  return *static_cast<const Keys*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(connection), KeysIndex()));
}

void UsePskCiphers(SSL_CTX* context) {
  if (SSL_CTX_set_cipher_list(context, kPskCiphers) != 1)
    throw std::runtime_error("this OpenSSL offers none of the cipher suites " + std::string(kPskCiphers));
}

unsigned int ServerKey(SSL* connection, const char* identity, unsigned char* psk, unsigned int max_psk_len) {
  const auto* slot = identity ? KeysOf<PskSlots>(connection).Find(identity) : nullptr;
  // Returning 0 fails the handshake when there is no identity, an unknown one, or a key longer
  // than OpenSSL's buffer.
  if (!slot || slot->key.Bytes().size() > max_psk_len) return 0;
  std::copy(slot->key.Bytes().begin(), slot->key.Bytes().end(), psk);
  return static_cast<unsigned int>(slot->key.Bytes().size());
}

unsigned int ClientKey(SSL* connection, const char*, char* identity, unsigned int max_identity_len, unsigned char* psk,
                       unsigned int max_psk_len) {
  const auto& credential = KeysOf<PskCredential>(connection);
  const auto key = credential.key.Bytes();
  // The identity is copied with its terminating NUL, hence >=. A 10-character identity needs a
  // max_identity_len of at least 11.
  if (credential.identity.size() >= max_identity_len || key.size() > max_psk_len) return 0;
  std::memcpy(identity, credential.identity.c_str(), credential.identity.size() + 1);
  std::copy(key.begin(), key.end(), psk);
  return static_cast<unsigned int>(key.size());
}

}  // namespace

void UseTls12(SSL_CTX* context) {
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
}

void ServeSlots(SSL_CTX* context, const PskSlots& slots) {
  UsePskCiphers(context);
  // const_cast is needed only because ex_data stores void*; ServerKey reads the slots back through
  // a const reference.
  SSL_CTX_set_ex_data(context, KeysIndex(), const_cast<PskSlots*>(&slots));
  SSL_CTX_set_psk_server_callback(context, ServerKey);
}

const PskSlot* ClientSlot(const SSL* connection, const PskSlots& slots) {
  const char* identity = SSL_get_psk_identity(connection);
  return identity ? slots.Find(identity) : nullptr;
}

void PresentCredential(SSL_CTX* context, const PskCredential& credential) {
  UsePskCiphers(context);
  SSL_CTX_set_ex_data(context, KeysIndex(), const_cast<PskCredential*>(&credential));
  SSL_CTX_set_psk_client_callback(context, ClientKey);
}

std::string HandshakeFailure(unsigned long openssl_error) {
  switch (ERR_GET_REASON(openssl_error)) {
    case SSL_R_TLSV1_ALERT_UNKNOWN_PSK_IDENTITY:
    case SSL_R_PSK_IDENTITY_NOT_FOUND:
      return "the server knows no such PSK identity";
    case SSL_R_SSLV3_ALERT_BAD_RECORD_MAC:
    case SSL_R_TLSV1_ALERT_DECRYPT_ERROR:
    case SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC:
      return "wrong pre-shared key";
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_NO_CIPHERS_AVAILABLE:
      return "no shared cipher suite";
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_UNSUPPORTED_PROTOCOL:
      return "no shared protocol version";
  }
  const char* reason = ERR_reason_error_string(openssl_error);
  // Reasons not matched above fall back to OpenSSL's own text, or to the bare error number when it
  // has none.
  return reason ? reason : "OpenSSL error " + std::to_string(openssl_error);
}

}  // namespace ddc::transport::tls
