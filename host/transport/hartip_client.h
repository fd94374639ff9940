#pragma once
// A HART-IP client, as a primary master on TCP or UDP: it opens a session before the first
// exchange, sends each frame as a PDU under its own sequence number and takes only the response
// that carries it, keeps the session alive while idle and closes it when destroyed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "host/hart/bytes.h"
#include "host/transport/hartip.h"
#include "host/transport/hartip_audit.h"
#include "host/transport/hartip_direct.h"
#include "host/transport/psk.h"
#include "host/transport/transport.h"

namespace ddc::transport {

inline constexpr std::chrono::milliseconds kDefaultHartIpReplyTimeout{2'000};
// What the client asks the server to wait before it closes an idle session; keep-alives go out
// after a third of it without traffic.
inline constexpr std::chrono::milliseconds kDefaultInactivityTimer{30'000};

struct HartIpOptions {
  std::chrono::milliseconds reply_timeout = kDefaultHartIpReplyTimeout;
  int tries = kDefaultTries;
  std::chrono::milliseconds inactivity_timer = kDefaultInactivityTimer;
  // With a credential the session is a secured one (version 2): the initiate in plain text, then
  // TLS 1.2 (TCP) or DTLS 1.2 (UDP) with this pre-shared key. A DTLS flight unanswered for half
  // the reply time-out is sent again, and the handshake has the time of every try.
  std::shared_ptr<const PskCredential> psk = nullptr;
};

class HartIpClient final : public Transport {
 public:
  // Connects on the first exchange.
  HartIpClient(hartip::Endpoint server, hartip::Protocol protocol, HartIpOptions options = {});
  ~HartIpClient() override;

  // The device's reply frame, or nothing when the server says the device did not answer.
  // TransportError when the server cannot be reached, refuses the session or the request, or
  // sends no answer in any of the tries: each waits the reply time-out, and a retry repeats the
  // sequence number so that the server acts once on a request whose answer was lost. A session the
  // server has dropped is opened again. A secured session whose handshake fails is a
  // TransportError naming the cause (a wrong key, an unknown identity, no shared cipher suite), as
  // is a server that takes only the other version.
  std::optional<hart::Bytes> Exchange(hart::ByteView request) override;

  // Secured sessions only, and as Exchange: the server's audit log from record `start`, at most
  // `count` records; the commands of a direct PDU, each answered with its response code and data.
  // CodecError for an answer that is no audit log or direct PDU.
  hartip::AuditLogPage ReadAuditLog(std::uint8_t start, std::uint8_t count);
  hartip::DirectPdu Direct(const hartip::DirectPdu& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ddc::transport
