#pragma once
// The server's side of one HART-IP session, apart from its socket: what each message gets. The
// TCP and UDP servers share it; it works on messages alone, so a fuzzer can drive it.
//
// A message the server cannot take (another version, no request, an unknown message id, a byte
// count that frames no message, too few bytes) gets a NAK with the status that says why. A known
// request it refuses gets a response with that status: a session initiate with too few bytes or
// another master type, one beyond the session limit ("all sessions in use", and the session
// ends), keep-alive or PDU outside a session ("access restricted"). An initiate asking for an
// inactivity timer outside the server's range is granted the nearest one it allows ("set to
// nearest possible value", the response carrying the timer granted).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/hart/bytes.h"
#include "host/transport/hartip.h"
#include "host/transport/transport.h"

namespace ddc::transport::hartip {

// The sessions a server holds at once.
class SessionSlots {
 public:
  explicit SessionSlots(std::size_t limit) : limit_(limit) {}
  bool Take();
  void Give() { --in_use_; }
  std::size_t InUse() const { return in_use_; }

 private:
  std::size_t limit_;
  std::size_t in_use_ = 0;
};

// The inactivity timers a server grants: long enough that a master's keep-alives are not a load,
// short enough that a master gone silent does not hold its session for long.
struct TimerRange {
  std::chrono::milliseconds shortest{1'000};
  std::chrono::milliseconds longest{600'000};
};

class ServerSession {
 public:
  ServerSession(FrameHandler& device, SessionSlots& slots, TimerRange timers = {})
      : device_(device), slots_(slots), timers_(timers) {}
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  struct Answer {
    std::optional<hart::Bytes> reply;
    bool close = false;  // the session ends once the reply is out
  };
  // Any parse outcome: a datagram may be too short for its header or its byte count.
  Answer Handle(const Parsed& parsed);

  bool Open() const { return open_; }
  // What the session was granted when it was initiated.
  std::chrono::milliseconds InactivityTimer() const { return inactivity_; }

 private:
  Answer Initiate(const Message& request);
  Answer Close(const Message& request);
  Answer KeepAlive(const Message& request);
  Answer Pdu(const Message& request);

  FrameHandler& device_;
  SessionSlots& slots_;
  TimerRange timers_;
  bool open_ = false;
  std::chrono::milliseconds inactivity_{0};
  // The last PDU and its answer, sent again when a master repeats the request under the same
  // sequence number (its retry after a lost answer), so the device acts on it once.
  struct Answered {
    std::uint16_t sequence;
    hart::Bytes request;
    hart::Bytes reply;
  };
  std::optional<Answered> last_;
};

}  // namespace ddc::transport::hartip
