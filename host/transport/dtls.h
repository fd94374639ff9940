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

#include "host/hart/bytes.h"
#include "host/transport/psk.h"

namespace ddc::transport::dtls {

// A handshake flight unanswered this long is sent again, then after twice as long, and so on.
inline constexpr std::chrono::milliseconds kDefaultFirstRetransmit{1'000};
// The largest datagram a peer may send.
inline constexpr std::size_t kLargestDatagram = 65'536;

// What every secured peer of one server shares: the client slots (which must outlive it) and the
// secret its cookies are made with (drawn at random for each context, so a cookie is only good
// for this server's run). A server runs no retransmission timer of its own: the client's drives
// every resend, and the server answers a repeated flight with its own.
class ServerContext {
 public:
  explicit ServerContext(const PskSlots& slots);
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
  explicit Channel(PskCredential credential, std::chrono::milliseconds first_retransmit = kDefaultFirstRetransmit);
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
  // The server's side, once established: the slot of the client (nullptr before).
  const PskSlot* Client(const PskSlots& slots) const;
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
// `deadline` passes. Why it failed, in a few words; nothing once established.
std::optional<std::string> Handshake(Channel& client, const DatagramLink& link, Clock::time_point deadline);

}  // namespace ddc::transport::dtls
