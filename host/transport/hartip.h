#pragma once
// HART-IP messages: an 8-byte big-endian header (version, message type, message id, status,
// sequence number, byte count of the whole message) and a body. Parsing is a pure function over
// bytes, so a stream, a datagram and a fuzzer feed it alike, and it never looks past the message
// the header frames.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/hart/bytes.h"

namespace ddc::transport::hartip {

inline constexpr std::uint16_t kDefaultPort = 5094;

enum class Protocol { kTcp, kUdp };

// A server's address: a name or an IP address, and a port.
struct Endpoint {
  std::string host;
  std::uint16_t port = kDefaultPort;
  std::string ToString() const;  // 127.0.0.1:5094, [::1]:5094
};
// HOST, HOST:PORT, [IPV6] or [IPV6]:PORT; std::invalid_argument for an empty host or a port that
// is no number up to 65535.
Endpoint ParseEndpoint(std::string_view text);
inline constexpr std::uint8_t kVersion = 1;
// Secured sessions (TLS or DTLS), direct PDUs and the audit log.
inline constexpr std::uint8_t kSecureVersion = 2;
inline constexpr std::size_t kHeaderBytes = 8;
// The header and one token-passing frame: delimiter, long address, command, byte count, 255 data
// bytes and the checksum.
inline constexpr std::size_t kMaxMessageBytes = kHeaderBytes + 264;
// Commands in one direct PDU, each of command number, byte count and up to 255 data bytes.
inline constexpr std::size_t kMaxDirectCommands = 16;
inline constexpr std::size_t kMaxDirectCommandBytes = 3 + 255;
// Version 2 messages carry a direct PDU of kMaxDirectCommands behind its two status bytes.
inline constexpr std::size_t kMaxSecureMessageBytes = kHeaderBytes + 2 + kMaxDirectCommands * kMaxDirectCommandBytes;
// The largest message of a version; another version's header frames at most a version 1 message.
constexpr std::size_t MaxMessageBytes(std::uint8_t version) {
  return version == kSecureVersion ? kMaxSecureMessageBytes : kMaxMessageBytes;
}

enum class MessageType : std::uint8_t { kRequest = 0, kResponse = 1, kPublish = 2, kError = 3, kNak = 15 };
enum class MessageId : std::uint8_t {
  kSessionInitiate = 0,
  kSessionClose = 1,
  kKeepAlive = 2,
  kPdu = 3,
  kDirectPdu = 4,    // version 2 only
  kReadAuditLog = 5  // version 2 only
};

// Header status codes.
inline constexpr std::uint8_t kStatusOk = 0;
inline constexpr std::uint8_t kStatusInvalidSelection = 2;
inline constexpr std::uint8_t kStatusTooFewBytes = 5;
// A session initiate answered with this warning runs on the inactivity timer the response carries.
inline constexpr std::uint8_t kStatusSetToNearest = 8;
// A version 2 initiate to a server that holds no keys.
inline constexpr std::uint8_t kStatusSecurityNotInitialized = 9;
// A version 1 initiate to a server that requires security, or a message of another version
// than its session's.
inline constexpr std::uint8_t kStatusVersionNotSupported = 14;
inline constexpr std::uint8_t kStatusAllSessionsInUse = 15;
inline constexpr std::uint8_t kStatusAccessRestricted = 16;
// A warning to a secured session's initiate: the server also holds an insecure session.
inline constexpr std::uint8_t kStatusInsecureSessionExists = 30;
// "invalid selection", "all sessions in use", ... or "status N".
std::string StatusText(std::uint8_t status);

// Session initiate body: master type, then the inactivity close timer in milliseconds.
inline constexpr std::uint8_t kPrimaryMaster = 1;
inline constexpr std::size_t kSessionInitiateBytes = 5;
hart::Bytes SessionInitiateBody(std::chrono::milliseconds inactivity_timer);
// The timer of a session initiate body of at least kSessionInitiateBytes.
std::chrono::milliseconds InactivityTimerOf(hart::ByteView body);

// Big-endian numbers of `bytes` bytes (up to 8), as every HART-IP field is.
void PutNumber(hart::Bytes& out, std::uint64_t value, std::size_t bytes);
std::uint64_t NumberOf(hart::ByteView bytes);

struct Header {
  std::uint8_t version = kVersion;
  std::uint8_t type = 0;  // raw bytes: a peer may send any value
  std::uint8_t id = 0;
  std::uint8_t status = kStatusOk;
  std::uint16_t sequence = 0;
  std::uint16_t byte_count = kHeaderBytes;

  bool Is(MessageType t) const { return type == static_cast<std::uint8_t>(t); }
  bool Is(MessageId i) const { return id == static_cast<std::uint8_t>(i); }
};

struct Message {
  Header header;
  hart::Bytes body;
};

// The wire bytes of a message of a version; the byte count is the body's plus the header's.
// Throws CodecError for a body too large for any message of the version.
hart::Bytes Encode(MessageType type, std::uint8_t id, std::uint8_t status, std::uint16_t sequence,
                   hart::ByteView body = {}, std::uint8_t version = kVersion);
inline hart::Bytes Encode(MessageType type, MessageId id, std::uint8_t status, std::uint16_t sequence,
                          hart::ByteView body = {}, std::uint8_t version = kVersion) {
  return Encode(type, static_cast<std::uint8_t>(id), status, sequence, body, version);
}

// What the front of a byte stream holds.
struct Parsed {
  enum class Kind {
    kIncomplete,  // fewer bytes than the header, or than its byte count
    kMessage,     // one whole message, `size` bytes
    kUnframed,    // a byte count below the header or above the largest message of its version
  };
  Kind kind = Kind::kIncomplete;
  Message message;  // kMessage: header and body; kUnframed: the header as read
  std::size_t size = 0;
};
Parsed Parse(hart::ByteView bytes);

}  // namespace ddc::transport::hartip
