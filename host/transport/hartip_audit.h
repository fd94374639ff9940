#pragma once
// The audit log of a HART-IP server: one record per session, newest first, in a bounded ring;
// and the body of the "read audit log" message that pages through it. Decoding is a pure
// function over bytes, so a client and a fuzzer feed it alike.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "host/hart/bytes.h"

namespace ddc::transport::hartip {

inline constexpr std::size_t kAuditRecordBytes = 58;
inline constexpr std::size_t kAuditLogCapacity = 128;
// Request: start record, number of records.
inline constexpr std::size_t kAuditRequestBytes = 2;
// Response, before its records: start, number, power-up time, last security change, server
// status, record size.
inline constexpr std::size_t kAuditHeadBytes = 22;

// Session status bits of a record.
namespace session_status {
inline constexpr std::uint16_t kWrites = 0x01;
inline constexpr std::uint16_t kBadInitialization = 0x02;
inline constexpr std::uint16_t kAborted = 0x04;
inline constexpr std::uint16_t kTimedOut = 0x08;
inline constexpr std::uint16_t kInsecure = 0x10;
}  // namespace session_status

// Times are seconds since 1970; a session still open has disconnected 0.
struct AuditRecord {
  std::array<std::uint8_t, 4> ipv4{};   // zeros for an IPv6 client
  std::array<std::uint8_t, 16> ipv6{};  // zeros for an IPv4 client
  std::uint16_t client_port = 0;
  std::uint16_t server_port = 0;
  std::uint64_t connected = 0;
  std::uint64_t disconnected = 0;
  std::uint16_t status = 0;
  std::uint16_t changes_at_start = 0;
  std::uint16_t changes_at_end = 0;
  std::uint32_t publish_pdus = 0;
  std::uint32_t request_pdus = 0;
  std::uint32_t response_pdus = 0;
  bool operator==(const AuditRecord&) const = default;
};

// A page of the log, as the response carries it.
struct AuditLogPage {
  std::uint8_t start = 0;
  std::uint64_t powered_up = 0;
  std::uint64_t security_changed = 0;  // 0: never given keys
  std::uint16_t server_status = 0;     // syslog bits; this server keeps no syslog
  std::vector<AuditRecord> records;
  bool operator==(const AuditLogPage&) const = default;
};

hart::Bytes AuditLogRequest(std::uint8_t start, std::uint8_t count);
hart::Bytes EncodeAuditLog(const AuditLogPage& page);
// CodecError for a body shorter than it says, or with records of another size.
AuditLogPage DecodeAuditLog(hart::ByteView body);

class AuditLog {
 public:
  // The device's configuration change counter, read when a session starts and ends.
  using ChangeCounter = std::function<std::uint16_t()>;
  using Id = std::uint64_t;

  AuditLog(ChangeCounter counter, std::chrono::system_clock::time_point security_changed,
           std::size_t capacity = kAuditLogCapacity);

  // A new record, newest first, stamped now with the change counter; the oldest beyond the
  // capacity is dropped.
  Id Open(const AuditRecord& peer);
  // The record while it is in the ring.
  AuditRecord* Find(Id id);
  // Stamps the end and the change counter.
  void Close(Id id);
  // The response body to a request body; CodecError when it is too short. A page holds what the
  // log has from `start` on, at most what one version 2 message carries.
  hart::Bytes Answer(hart::ByteView request);

 private:
  ChangeCounter counter_;
  std::uint64_t powered_up_;
  std::uint64_t security_changed_;
  std::size_t capacity_;
  Id next_ = 0;
  std::deque<std::pair<Id, AuditRecord>> records_;  // newest first
};

}  // namespace ddc::transport::hartip
