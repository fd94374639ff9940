#include "host/transport/hartip_session.h"

#include <algorithm>

#include "host/hart/frame.h"

namespace ddc::transport::hartip {

namespace {

using Answer = ServerSession::Answer;

Answer Nak(const Header& request, std::uint8_t status) {
  return {Encode(MessageType::kNak, request.id, status, request.sequence), false};
}

Answer Respond(const Header& request, std::uint8_t status, hart::ByteView body = {}) {
  return {Encode(MessageType::kResponse, request.id, status, request.sequence, body), false};
}

}  // namespace

bool SessionSlots::Take() {
  if (in_use_ >= limit_) return false;
  ++in_use_;
  return true;
}

ServerSession::~ServerSession() {
  if (open_) slots_.Give();
}

Answer ServerSession::Handle(const Parsed& parsed) {
  const auto& header = parsed.message.header;
  if (parsed.kind == Parsed::Kind::kIncomplete) return Nak(header, kStatusTooFewBytes);
  // Without its byte count a stream cannot be followed any further.
  if (parsed.kind == Parsed::Kind::kUnframed) return {Nak(header, kStatusTooFewBytes).reply, true};
  if (header.version != kVersion) return Nak(header, kStatusVersionNotSupported);
  if (!header.Is(MessageType::kRequest)) return Nak(header, kStatusInvalidSelection);
  switch (static_cast<MessageId>(header.id)) {
    case MessageId::kSessionInitiate: return Initiate(parsed.message);
    case MessageId::kSessionClose: return Close(parsed.message);
    case MessageId::kKeepAlive: return KeepAlive(parsed.message);
    case MessageId::kPdu: return Pdu(parsed.message);
  }
  return Nak(header, kStatusInvalidSelection);
}

Answer ServerSession::Initiate(const Message& request) {
  if (request.body.size() < kSessionInitiateBytes) return Respond(request.header, kStatusTooFewBytes);
  if (request.body[0] != kPrimaryMaster) return Respond(request.header, kStatusInvalidSelection);
  // A repeated initiate (its answer was lost) renews the open session.
  if (!open_ && !slots_.Take()) return {Respond(request.header, kStatusAllSessionsInUse).reply, true};
  open_ = true;
  const auto asked = InactivityTimerOf(request.body);
  inactivity_ = std::clamp(asked, timers_.shortest, timers_.longest);
  return Respond(request.header, inactivity_ == asked ? kStatusOk : kStatusSetToNearest,
                 SessionInitiateBody(inactivity_));
}

Answer ServerSession::Close(const Message& request) { return {Respond(request.header, kStatusOk).reply, true}; }

Answer ServerSession::KeepAlive(const Message& request) {
  return Respond(request.header, open_ ? kStatusOk : kStatusAccessRestricted);
}

Answer ServerSession::Pdu(const Message& request) {
  if (!open_) return Respond(request.header, kStatusAccessRestricted);
  if (request.body.empty()) return Respond(request.header, kStatusTooFewBytes);
  if (!last_ || last_->sequence != request.header.sequence || last_->request != request.body) {
    const auto reply = device_.Handle(request.body).value_or(hart::Bytes{});
    // Frames inside HART-IP carry no preambles; an empty body says the device did not answer.
    const auto frame = hart::WithoutPreambles(reply);
    last_ = Answered{request.header.sequence, request.body, hart::Bytes(frame.begin(), frame.end())};
  }
  return Respond(request.header, kStatusOk, last_->reply);
}

}  // namespace ddc::transport::hartip
