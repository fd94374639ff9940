#pragma once
// Serves a device over HART-IP, on TCP or UDP, to several masters at once. All sessions share one
// thread (the caller's, in Run), so the device sees one request at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/transport/hartip.h"
#include "host/transport/hartip_session.h"
#include "host/transport/transport.h"

namespace ddc::transport {

inline constexpr std::size_t kDefaultMaxSessions = 4;
inline constexpr std::size_t kMostSessions = 64;
// TCP connections that have not initiated a session yet, on top of the sessions.
inline constexpr std::size_t kDefaultMaxUninitiated = 8;
inline constexpr std::size_t kMostUninitiated = 256;
// A TCP connection that initiates no session within this time from its start is closed, and a UDP
// master whose secured handshake has not completed within it from its initiate's answer dropped.
inline constexpr std::chrono::milliseconds kDefaultInitiateTimeout{10'000};

// Every bound holds for what peers send: a peer cannot make the server hold more than
// max_sessions + max_uninitiated connections, nor keep one that has no session past
// initiate_timeout, nor a session it left past the longest inactivity timer.
struct HartIpServerOptions {
  hartip::Endpoint listen{"127.0.0.1", hartip::kDefaultPort};  // port 0: any free one, see Port()
  hartip::Protocol protocol = hartip::Protocol::kTcp;
  std::size_t max_sessions = kDefaultMaxSessions;  // 1 to kMostSessions
  // TCP connections yet to initiate a session (1 to kMostUninitiated); one more closes the
  // oldest of them.
  std::size_t max_uninitiated = kDefaultMaxUninitiated;
  // TCP connections from one peer address, sessions included (at least 1); one more closes that
  // address's oldest yet to initiate, or the new one. No bound when empty: hosts on one machine
  // all come from one address.
  std::optional<std::size_t> max_per_address;
  std::chrono::milliseconds initiate_timeout = kDefaultInitiateTimeout;
  hartip::TimerRange inactivity_timers;
  // Client slots, version 1 policy and what read-only clients may not send (see ServerSession).
  hartip::SecurityPolicy security;
  // The device's configuration change counter, for the audit log.
  hartip::AuditLog::ChangeCounter change_counter;
  // Over TCP, each PDU's answer leaves this much after its request, as from a gateway whose
  // devices take their line's time, one line a device: the sessions wait at the same time.
  std::chrono::milliseconds answer_delay{0};
};

class HartIpServer final : public Server {
 public:
  // Listens at once; TransportError when it cannot, std::invalid_argument for options out of
  // their range.
  HartIpServer(FrameHandler& device, HartIpServerOptions options = {});
  ~HartIpServer() override;

  std::uint16_t Port() const;
  // Serves until Stop, then closes every session and the listening socket.
  void Run() override;
  void Stop() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Whether a server listening at `listen` is reached from this machine only: the address the name
// resolves to, as the server takes it, is a loopback one. Nothing is bound; TransportError when
// the name does not resolve.
bool ListensOnLoopback(const hartip::Endpoint& listen, hartip::Protocol protocol);

}  // namespace ddc::transport
