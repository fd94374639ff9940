/*
 * Builds and parses HART-IP messages byte by byte: Encode writes the 8-byte header, with a
 * big-endian sequence and byte count, ahead of the body, and Parse reads it back, judging from the
 * byte count alone whether the front of a buffer holds a whole message, too few bytes, or a count
 * no message of its version can have. PutNumber and NumberOf carry every multi-byte field.
 * ParseEndpoint and Endpoint::ToString turn host and port text into an Endpoint and back, with
 * brackets around IPv6 addresses.
 */
#include "host/transport/hartip.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <stdexcept>

namespace ddc::transport::hartip {

namespace {

struct StatusName {
  std::uint8_t status;
  const char* text;
};
// StatusText searches this table; a status not in it reads "status N".
constexpr StatusName kStatusNames[] = {
    {kStatusOk, "success"},
    {kStatusInvalidSelection, "invalid selection"},
    {kStatusTooFewBytes, "too few data bytes"},
    {kStatusSetToNearest, "set to nearest possible value"},
    {kStatusSecurityNotInitialized, "security not initialized"},
    {kStatusVersionNotSupported, "version not supported"},
    {kStatusAllSessionsInUse, "all sessions in use"},
    {kStatusAccessRestricted, "access restricted"},
    {kStatusInsecureSessionExists, "an insecure session exists"},
};

// Precondition: two bytes exist at `at`; Parse checks for the whole header before calling it.
std::uint16_t Word(hart::ByteView bytes, std::size_t at) {
  return static_cast<std::uint16_t>(NumberOf(bytes.subspan(at, 2)));
}

std::uint16_t ParsePort(std::string_view text, std::string_view whole) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Rejects an empty port ("host:"), a sign or other text, and numbers above 65535 such as
  // "70000".
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || port > 0xFFFF)
    throw std::invalid_argument("invalid port in \"" + std::string(whole) + "\"");
  return static_cast<std::uint16_t>(port);
}

}  // namespace

std::string Endpoint::ToString() const {
  // Any colon marks an IPv6 address, so "::1" with port 5094 prints as "[::1]:5094".
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

Endpoint ParseEndpoint(std::string_view text) {
  Endpoint endpoint;
  std::string_view rest;
  // "[::1]:80" gives host "::1" and rest ":80"; "[::1]x" is rejected.
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) throw std::invalid_argument("unclosed [ in \"" + std::string(text) + "\"");
    endpoint.host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':'))
      throw std::invalid_argument("unexpected text after ] in \"" + std::string(text) + "\"");
  } else {
    // The first colon splits host from port; with none, substr takes the whole text and the
    // default port stays. An unbracketed "::1" yields an empty host and is rejected below.
    const auto colon = text.find(':');
    endpoint.host = text.substr(0, colon);
    if (colon != std::string_view::npos) rest = text.substr(colon);
  }
  if (endpoint.host.empty()) throw std::invalid_argument("no host in \"" + std::string(text) + "\"");
  // `rest` begins with the colon, which is skipped.
  if (!rest.empty()) endpoint.port = ParsePort(rest.substr(1), text);
  return endpoint;
}

void PutNumber(hart::Bytes& out, std::uint64_t value, std::size_t bytes) {
  // Most significant byte first: 0x1234 in 2 bytes gives 0x12, 0x34; 0 bytes writes nothing.
  for (std::size_t shift = bytes * 8; shift > 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> (shift - 8)));
}

std::uint64_t NumberOf(hart::ByteView bytes) {
  std::uint64_t value = 0;
  // {0x01, 0x02} gives 0x0102; from more than 8 bytes only the last eight remain.
  for (const auto byte : bytes) value = value << 8 | byte;
  return value;
}

std::string StatusText(std::uint8_t status) {
  const auto* found = std::find_if(std::begin(kStatusNames), std::end(kStatusNames),
                                   [&](const StatusName& s) { return s.status == status; });
  if (found == std::end(kStatusNames)) return "status " + std::to_string(status);
  return found->text;
}

hart::Bytes SessionInitiateBody(std::chrono::milliseconds inactivity_timer) {
  // The count is cut to 32 bits, the width of the timer field; the body is always 5 bytes.
  const auto ms = static_cast<std::uint32_t>(inactivity_timer.count());
  return {kPrimaryMaster, static_cast<std::uint8_t>(ms >> 24), static_cast<std::uint8_t>(ms >> 16),
          static_cast<std::uint8_t>(ms >> 8), static_cast<std::uint8_t>(ms)};
}

// The body's length is not checked here: callers must pass at least kSessionInitiateBytes.
std::chrono::milliseconds InactivityTimerOf(hart::ByteView body) {
  return std::chrono::milliseconds(std::uint32_t{body[1]} << 24 | std::uint32_t{body[2]} << 16 |
                                   std::uint32_t{body[3]} << 8 | body[4]);
}

hart::Bytes Encode(MessageType type, std::uint8_t id, std::uint8_t status, std::uint16_t sequence,
                   hart::ByteView body, std::uint8_t version) {
  // The body may take a version 1 message's 264 bytes, or 4,130 bytes in version 2.
  if (body.size() > MaxMessageBytes(version) - kHeaderBytes)
    throw hart::CodecError("HART-IP body of " + std::to_string(body.size()) + " bytes is too large");
  hart::Bytes out{version, static_cast<std::uint8_t>(type), id, status};
  PutNumber(out, sequence, 2);
  // The byte count covers the header too; the largest, 4,138, fits its 2 bytes.
  PutNumber(out, kHeaderBytes + body.size(), 2);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Parsed Parse(hart::ByteView bytes) {
  Parsed parsed;
  // Under 8 bytes the result is kIncomplete with a default header.
  if (bytes.size() < kHeaderBytes) return parsed;
  auto& header = parsed.message.header;
  header = {bytes[0], bytes[1], bytes[2], bytes[3], Word(bytes, 4), Word(bytes, 6)};
  // An impossible byte count is reported as kUnframed at once, before that many bytes have come.
  if (header.byte_count < kHeaderBytes || header.byte_count > MaxMessageBytes(header.version)) {
    parsed.kind = Parsed::Kind::kUnframed;
    return parsed;
  }
  // A message still arriving is kIncomplete, with its header already filled in.
  if (bytes.size() < header.byte_count) return parsed;
  parsed.kind = Parsed::Kind::kMessage;
  parsed.size = header.byte_count;
  // Bytes past the byte count stay unread; `size` tells the caller how many to drop from its
  // buffer.
  parsed.message.body.assign(bytes.begin() + kHeaderBytes, bytes.begin() + header.byte_count);
  return parsed;
}

}  // namespace ddc::transport::hartip
