/*
 * Handles one master's HART-IP requests. Handle rejects bad framing, unknown versions and
 * non-requests, then dispatches by message id. Sessions share a ServerShared holding the device,
 * the session slot count, the number of open insecure sessions and the audit log. Initiate takes a
 * slot and opens an audit record; a secured initiate enters a handshake stage that only Secured
 * leaves. End returns the slot and closes the record, and the destructor calls it. Once replays
 * the stored reply for a repeated PDU request instead of asking the device again.
 */
#include "host/transport/hartip_session.h"

#include <algorithm>

#include "host/hart/frame.h"

namespace ddc::transport::hartip {

namespace {

using Answer = ServerSession::Answer;

// Answers go out in the request's version, when it is one this server speaks.
std::uint8_t VersionOf(const Header& request) { return request.version == kSecureVersion ? kSecureVersion : kVersion; }

// A NAK echoes the request's id and sequence with an empty body; close asks the transport to drop
// the connection after sending it.
Answer Nak(const Header& request, std::uint8_t status, bool close = false) {
  return {Encode(MessageType::kNak, request.id, status, request.sequence, {}, VersionOf(request)), close};
}

// Responses never ask to close; Refuse and Close set that flag themselves afterwards.
Answer Respond(const Header& request, std::uint8_t status, hart::ByteView body = {}) {
  return {Encode(MessageType::kResponse, request.id, status, request.sequence, body, VersionOf(request)), false};
}

bool KnownVersion(std::uint8_t version) { return version == kVersion || version == kSecureVersion; }

}  // namespace

// With a limit of 4, the fifth Take fails without counting, so in_use_ never exceeds limit_.
bool SessionSlots::Take() {
  if (in_use_ >= limit_) return false;
  ++in_use_;
  return true;
}

// Without client slots, the audit log starts from a default time point instead of the slots'
// change time.
ServerShared::ServerShared(FrameHandler& device_, std::size_t max_sessions, TimerRange timers_,
                           SecurityPolicy security_, AuditLog::ChangeCounter change_counter)
    : device(device_),
      slots(max_sessions),
      timers(timers_),
      security(std::move(security_)),
      audit(std::move(change_counter),
            security.slots ? security.slots->Changed() : std::chrono::system_clock::time_point{}) {}

ServerSession::~ServerSession() { End(); }

Answer ServerSession::Handle(const Parsed& parsed) {
  const auto& header = parsed.message.header;
  // An incomplete message is NAKed but the connection stays, since its byte count still says where
  // the next one starts.
  if (parsed.kind == Parsed::Kind::kIncomplete) return Nak(header, kStatusTooFewBytes);
  // Without its byte count a stream cannot be followed any further.
  if (parsed.kind == Parsed::Kind::kUnframed) return Nak(header, kStatusTooFewBytes, true);
  // Once a session is open, each request must use its initiate's version: a plain request in a
  // secure session is refused.
  if (!KnownVersion(header.version) || (open_ && header.version != version_))
    return Nak(header, kStatusVersionNotSupported);
  // Nothing but the handshake may follow a secured initiate.
  if (stage_ == Stage::kHandshake) return Nak(header, kStatusAccessRestricted, true);
  // Responses or NAKs sent by the master get invalid selection.
  if (!header.Is(MessageType::kRequest)) return Nak(header, kStatusInvalidSelection);
  switch (static_cast<MessageId>(header.id)) {
    case MessageId::kSessionInitiate:
      return Initiate(parsed.message);
    case MessageId::kSessionClose:
      return Close(parsed.message);
    case MessageId::kKeepAlive:
      return KeepAlive(parsed.message);
    case MessageId::kPdu:
      return Pdu(parsed.message);
    case MessageId::kDirectPdu:
      return DirectPdu(parsed.message);
    case MessageId::kReadAuditLog:
      return ReadAuditLog(parsed.message);
  }
  // Ids outside the switch end up here.
  return Nak(header, kStatusInvalidSelection);
}

Answer ServerSession::Initiate(const Message& request) {
  const auto& header = request.header;
  // Only a primary master may initiate, with a body of at least kSessionInitiateBytes.
  if (request.body.size() < kSessionInitiateBytes) return Refuse(request, kStatusTooFewBytes);
  if (request.body[0] != kPrimaryMaster) return Refuse(request, kStatusInvalidSelection);
  const bool secure = header.version == kSecureVersion;
  // A secure initiate needs client slots; a plain one is refused when the policy requires
  // security.
  if (secure && !shared_.Secured()) return Refuse(request, kStatusSecurityNotInitialized);
  if (!secure && shared_.Secured() && shared_.security.mode == SecurityMode::kRequired)
    return Refuse(request, kStatusVersionNotSupported);
  // A repeated initiate (its answer was lost) renews the open session.
  const bool renewed = open_;
  // Only a full server closes the connection on refusal. A renewed session skips Take, so it never
  // holds two slots.
  if (!open_ && !shared_.slots.Take()) return Refuse(request, kStatusAllSessionsInUse, true);
  open_ = true;
  version_ = header.version;
  const auto asked = InactivityTimerOf(request.body);
  // With timers of 1000 to 60000 ms, asking for 120000 grants 60000, and GrantedStatus reports
  // set-to-nearest.
  inactivity_ = std::clamp(asked, shared_.timers.shortest, shared_.timers.longest);
  if (!renewed) {
    stage_ = secure ? Stage::kHandshake : Stage::kInsecure;
    if (!secure) ++shared_.insecure_sessions;
    Record(secure ? 0 : session_status::kInsecure);
  }
  auto answer = Respond(header, GrantedStatus(asked), SessionInitiateBody(inactivity_));
  // The transport reads start_tls to begin TLS or DTLS after sending this answer.
  answer.start_tls = stage_ == Stage::kHandshake;
  return answer;
}

std::uint8_t ServerSession::GrantedStatus(std::chrono::milliseconds asked) const {
  // A secure session granted while insecure ones exist reports that instead of the timer status.
  if (version_ == kSecureVersion && shared_.insecure_sessions > 0) return kStatusInsecureSessionExists;
  return inactivity_ == asked ? kStatusOk : kStatusSetToNearest;
}

// An initiate refused opens no session; where none was open it is recorded, as a bad one.
Answer ServerSession::Refuse(const Message& request, std::uint8_t status, bool close) {
  // The bad initiate gets a record opened and closed at once, so it is logged without holding a
  // session.
  if (!open_) {
    const bool insecure = request.header.version != kSecureVersion;
    Record(session_status::kBadInitialization | (insecure ? session_status::kInsecure : 0));
    shared_.audit.Close(*record_);
    record_.reset();
  }
  auto answer = Respond(request.header, status);
  answer.close = close;
  return answer;
}

void ServerSession::Secured(const PskSlot* client) {
  // A failed handshake (no client slot) marks the record and ends the session. Open() turns false,
  // so the transport closes.
  if (!client) {
    Mark(session_status::kBadInitialization);
    return End();
  }
  stage_ = Stage::kSecured;
  may_write_ = client->may_write;
}

Answer ServerSession::Close(const Message& request) {
  // closed_ keeps End from marking the session aborted.
  closed_ = true;
  return {Respond(request.header, kStatusOk).reply, true};
}

Answer ServerSession::KeepAlive(const Message& request) {
  return Respond(request.header, open_ ? kStatusOk : kStatusAccessRestricted);
}

Answer ServerSession::Pdu(const Message& request) {
  // A PDU before initiating is refused, and an empty PDU is too short.
  if (!open_) return Respond(request.header, kStatusAccessRestricted);
  if (request.body.empty()) return Respond(request.header, kStatusTooFewBytes);
  return Once(request, [&] {
    std::optional<hart::Frame> frame;
    try {
      frame = hart::DecodeFrame(request.body);
    } catch (const hart::FrameError&) {
      // the device judges what it cannot read, as it does on its own line
    }
    // Frames that do not decode go to the device unchecked. A decoded write command from a
    // read-only client gets an access-restricted reply built here, without the device.
    if (frame && !Allowed(frame->command))
      return hart::EncodeFrame(hart::MakeReply(*frame, {hart::kResponseAccessRestricted, 0}), 0);
    const auto reply = shared_.device.Handle(request.body).value_or(hart::Bytes{});
    // Frames inside HART-IP carry no preambles; an empty body says the device did not answer.
    const auto without = hart::WithoutPreambles(reply);
    return hart::Bytes(without.begin(), without.end());
  });
}

Answer ServerSession::DirectPdu(const Message& request) {
  // Direct PDUs need both the session and the request in the secure version, and a finished
  // handshake.
  if (version_ != kSecureVersion || request.header.version != kSecureVersion)
    return Nak(request.header, kStatusInvalidSelection);
  if (stage_ != Stage::kSecured) return Respond(request.header, kStatusAccessRestricted);
  hartip::DirectPdu pdu;
  try {
    pdu = DecodeDirectPdu(request.body);
  } catch (const hart::CodecError&) {
    return Respond(request.header, kStatusTooFewBytes);
  }
  // The direct PDU handler is created on first use and kept for the session.
  if (!direct_) direct_.emplace(shared_.device);
  return Once(request, [&] {
    return EncodeDirectPdu(direct_->Perform(pdu, [this](std::uint16_t command) { return Allowed(command); }));
  });
}

Answer ServerSession::ReadAuditLog(const Message& request) {
  if (version_ != kSecureVersion || request.header.version != kSecureVersion)
    return Nak(request.header, kStatusInvalidSelection);
  if (stage_ != Stage::kSecured) return Respond(request.header, kStatusAccessRestricted);
  try {
    return Respond(request.header, kStatusOk, shared_.audit.Answer(request.body));
  } catch (const hart::CodecError&) {
    return Respond(request.header, kStatusTooFewBytes);
  }
}

Answer ServerSession::Once(const Message& request, const std::function<hart::Bytes()>& perform) {
  // The audit record counts every request PDU, repeats included.
  auto* record = record_ ? shared_.audit.Find(*record_) : nullptr;
  if (record) ++record->request_pdus;
  const auto& header = request.header;
  // A request whose id, sequence and body all match the last one reuses its reply. A difference in
  // any one runs perform again.
  if (!last_ || last_->id != header.id || last_->sequence != header.sequence || last_->request != request.body)
    last_ = Answered{header.id, header.sequence, request.body, perform()};
  if (record) ++record->response_pdus;
  return Respond(header, kStatusOk, last_->reply);
}

bool ServerSession::Allowed(std::uint16_t command) {
  const auto& is_write = shared_.security.is_write;
  // Without an is_write predicate, every command is allowed. Allowed writes mark the record.
  if (!is_write || !is_write(command)) return true;
  if (!may_write_) return false;
  Mark(session_status::kWrites);
  return true;
}

void ServerSession::Record(std::uint16_t status) {
  auto peer = peer_;
  peer.status = status;
  record_ = shared_.audit.Open(peer);
}

// Without an open record, nothing is marked.
void ServerSession::Mark(std::uint16_t status) {
  if (auto* record = record_ ? shared_.audit.Find(*record_) : nullptr) record->status |= status;
}

// A session that ends neither by the client's close, nor by its timer, nor at its start was
// dropped: aborted.
void ServerSession::End() {
  // The slot is returned only while open, so calling End again (after a failed handshake, then
  // from the destructor) frees it once.
  if (open_) {
    shared_.slots.Give();
    if (stage_ == Stage::kInsecure) --shared_.insecure_sessions;
  }
  open_ = false;
  stage_ = Stage::kNone;
  if (!record_) return;
  const auto* record = shared_.audit.Find(*record_);
  constexpr auto kEnded = session_status::kTimedOut | session_status::kBadInitialization;
  // A record already marked timed out or badly initialized, or ended by the client's close, is not
  // also marked aborted.
  if (!closed_ && record && (record->status & kEnded) == 0) Mark(session_status::kAborted);
  shared_.audit.Close(*record_);
  record_.reset();
}

}  // namespace ddc::transport::hartip
