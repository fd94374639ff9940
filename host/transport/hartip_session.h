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
//
// Security. A server given keys answers a version 2 initiate in plain text, then its transport
// runs the TLS (or DTLS) handshake and tells the session who the client is (Secured) before any
// other message; a server without keys answers it "security not initialized". A version 1
// initiate is refused ("version not supported") where security is required, and accepted as an
// insecure session where it is optional; secured clients are then warned at their initiate ("an
// insecure session exists"). Direct PDUs and the audit log are for secured sessions only. A
// read-only client's writing commands are answered with response code 16 (access restricted)
// and never reach the device.
//
// Every initiate makes a record in the server's audit log: refused ones with "bad
// initialization"; the transport says how the session ended (TimedOut, or dropped: aborted).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "host/hart/bytes.h"
#include "host/transport/hartip.h"
#include "host/transport/hartip_audit.h"
#include "host/transport/hartip_direct.h"
#include "host/transport/psk.h"
#include "host/transport/transport.h"

namespace ddc::transport::hartip {

enum class SecurityMode {
  kRequired,  // version 1 sessions refused
  kOptional,  // version 1 sessions accepted beside secured ones, marked insecure
};

struct SecurityPolicy {
  // The client slots; none: the server speaks version 1 only.
  std::shared_ptr<const PskSlots> slots;
  SecurityMode mode = SecurityMode::kRequired;
  // Whether a command number writes (or otherwise acts on the device): what read-only clients may
  // not send. None: every command may be sent.
  std::function<bool(std::uint16_t command)> is_write;
};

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

// What the sessions of one server share.
struct ServerShared {
  ServerShared(FrameHandler& device_, std::size_t max_sessions, TimerRange timers_ = {}, SecurityPolicy security_ = {},
               AuditLog::ChangeCounter change_counter = {});
  bool Secured() const { return security.slots != nullptr; }

  FrameHandler& device;
  SessionSlots slots;
  TimerRange timers;
  SecurityPolicy security;
  AuditLog audit;
  std::size_t insecure_sessions = 0;  // open version 1 sessions
};

class ServerSession {
 public:
  // `peer`: the client's address and ports, as its audit record shows them.
  explicit ServerSession(ServerShared& shared, const AuditRecord& peer = {}) : shared_(shared), peer_(peer) {}
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  struct Answer {
    std::optional<hart::Bytes> reply;
    bool close = false;      // the session ends once the reply is out
    bool start_tls = false;  // the client's handshake follows once the reply is out
  };
  // Any parse outcome: a datagram may be too short for its header or its byte count.
  Answer Handle(const Parsed& parsed);

  // The handshake after a version 2 initiate completed with a client of these slots (nullptr:
  // its identity is unknown, and the session ends as a bad initialization).
  void Secured(const PskSlot* client);
  // The inactivity timer ran out; the session ends with its owner.
  void TimedOut() { Mark(session_status::kTimedOut); }

  bool Open() const { return open_; }
  // What the session was granted when it was initiated.
  std::chrono::milliseconds InactivityTimer() const { return inactivity_; }

 private:
  enum class Stage { kNone, kHandshake, kSecured, kInsecure };

  Answer Initiate(const Message& request);
  Answer Refuse(const Message& request, std::uint8_t status, bool close = false);
  Answer Close(const Message& request);
  Answer KeepAlive(const Message& request);
  Answer Pdu(const Message& request);
  Answer DirectPdu(const Message& request);
  Answer ReadAuditLog(const Message& request);
  // The answer of a request the device acts on once, even when the master repeats it.
  Answer Once(const Message& request, const std::function<hart::Bytes()>& perform);
  std::uint8_t GrantedStatus(std::chrono::milliseconds asked) const;
  // May the client send this command; notes a write in the audit record.
  bool Allowed(std::uint16_t command);
  void Record(std::uint16_t status);
  void Mark(std::uint16_t status);
  void End();

  ServerShared& shared_;
  AuditRecord peer_;
  Stage stage_ = Stage::kNone;
  std::uint8_t version_ = kVersion;
  bool open_ = false;
  bool closed_ = false;  // by the client's session close
  bool may_write_ = true;
  std::optional<AuditLog::Id> record_;
  std::chrono::milliseconds inactivity_{0};
  std::optional<DirectDevice> direct_;
  // The last PDU and its answer, sent again when a master repeats the request under the same
  // sequence number (its retry after a lost answer), so the device acts on it once.
  struct Answered {
    std::uint8_t id;
    std::uint16_t sequence;
    hart::Bytes request;
    hart::Bytes reply;
  };
  std::optional<Answered> last_;
};

}  // namespace ddc::transport::hartip
