#pragma once
// DTLS 1.2 with pre-shared keys over any datagram link, on bytes alone: the caller owns the socket,
// hands each datagram from the peer to Receive and sends what Outgoing returns, so one socket loop
// serves plain and secured peers alike. OpenSSL does the handshake (with the server's cookie
// exchange), the records and the cryptography; this keeps its state per peer and its
// retransmission timer.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/hart/bytes.h"

namespace ddc::transport::dtls {

// A key shorter than this is never used: it could be guessed.
inline constexpr std::size_t kShortestKey = 16;
// The cipher suites offered and accepted, the first preferred.
inline constexpr std::string_view kCipherSuites = "PSK-AES128-GCM-SHA256:PSK-AES128-CBC-SHA256:PSK-AES128-CCM";
// A handshake flight unanswered this long is sent again, then after twice as long, and so on.
inline constexpr std::chrono::milliseconds kDefaultFirstRetransmit{1'000};

// What a client presents: its identity and its key.
struct ClientKey {
  std::string identity;
  hart::Bytes key;
};

// The key of a client identity; nothing for an identity the server does not know.
using KeyLookup = std::function<std::optional<hart::Bytes>(std::string_view identity)>;

// What every secured peer of one server shares: the client keys and the secret its cookies are
// made with (drawn at random for each context, so a cookie is only good for this server's run).
class ServerContext {
 public:
  explicit ServerContext(KeyLookup keys, std::chrono::milliseconds first_retransmit = kDefaultFirstRetransmit);
  ~ServerContext();
  ServerContext(const ServerContext&) = delete;
  ServerContext& operator=(const ServerContext&) = delete;

 private:
  friend class Channel;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One DTLS association with one peer.
class Channel {
 public:
  enum class State { kHandshaking, kEstablished, kFailed, kClosed };

  // The server's side for the peer at `peer` (address and port: its cookie is bound to them).
  Channel(const ServerContext& context, std::string peer);
  // The client's side; its first flight is in Outgoing at once.
  explicit Channel(ClientKey key, std::chrono::milliseconds first_retransmit = kDefaultFirstRetransmit);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // One datagram from the peer. Records that are not valid for this association are dropped, as
  // DTLS does; a handshake message that fails the handshake sets kFailed.
  void Receive(hart::ByteView datagram);
  // One message to the peer, once established.
  void Send(hart::ByteView message);
  // The next message the peer sent, in the order they came.
  std::optional<hart::Bytes> Read();
  // The datagram to send now (the records written since the last call), empty when none.
  hart::Bytes Outgoing();

  // Until the unanswered flight goes out again, while one is waiting; then Expire.
  std::optional<std::chrono::milliseconds> TimerLeft() const;
  void Expire();

  // Tells the peer the association ends (in Outgoing).
  void Close();

  State GetState() const;
  // Why the handshake failed, in a few words.
  std::string Failure() const;
  // The identity the client presented; empty before the handshake has read it.
  std::string Identity() const;
  // The client has sent its key exchange and waits for the server's answer: silence now means
  // the server could not read it, most likely a key that is not the identity's.
  bool AwaitingServerFinished() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

using Clock = std::chrono::steady_clock;
// A datagram link as a client's handshake uses it: send one, or wait for the next until a time.
struct DatagramLink {
  std::function<void(hart::ByteView datagram)> send;
  std::function<std::optional<hart::Bytes>(Clock::time_point until)> receive;
};

// Runs a client channel's handshake on `link`: sends its flights, hands it what comes back and
// lets it send a flight again when its timer runs out, until the handshake completes or
// `deadline` passes. TransportError naming `server` and why the handshake failed.
void Handshake(Channel& client, const DatagramLink& link, Clock::time_point deadline, const std::string& server);

}  // namespace ddc::transport::dtls
