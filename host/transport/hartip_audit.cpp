/*
 * Keeps a bounded log of HART-IP sessions and turns pages of it into response bodies. Open stamps
 * a copy of the peer's record with the current time and change counter and pushes it to the front
 * of a deque, so index 0 is the newest record. Close finds a record by id and stamps its end.
 * Answer reads the two-byte request, limits the count to what one secured message holds, and
 * copies records from start onward. EncodeAuditLog writes the page in the field order that
 * DecodeAuditLog and RecordOf read back.
 */
#include "host/transport/hartip_audit.h"

#include <algorithm>

#include "host/transport/hartip.h"

namespace ddc::transport::hartip {

namespace {

// Whole seconds since the clock's epoch; duration_cast truncates any fraction.
std::uint64_t SecondsOf(std::chrono::system_clock::time_point at) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count());
}

std::uint64_t Now() { return SecondsOf(std::chrono::system_clock::now()); }

// Writes the fields in the order RecordOf reads them. Widths add up to 4+16+2+2+8+8+2+2+2+4+4+4 =
// 58 bytes, which is kAuditRecordBytes.
void PutRecord(hart::Bytes& out, const AuditRecord& r) {
  out.insert(out.end(), r.ipv4.begin(), r.ipv4.end());
  out.insert(out.end(), r.ipv6.begin(), r.ipv6.end());
  for (const auto& [value, bytes] : {std::pair<std::uint64_t, std::size_t>{r.client_port, 2},
                                     {r.server_port, 2},
                                     {r.connected, 8},
                                     {r.disconnected, 8},
                                     {r.status, 2},
                                     {r.changes_at_start, 2},
                                     {r.changes_at_end, 2},
                                     {r.publish_pdus, 4},
                                     {r.request_pdus, 4},
                                     {r.response_pdus, 4}})
    PutNumber(out, value, bytes);
}

// The width read follows the type: std::uint16_t takes 2 bytes and std::uint64_t takes 8.
template <typename Number>
Number Take(hart::FrameReader& in, const char* field) {
  return static_cast<Number>(NumberOf(in.Take(sizeof(Number), field)));
}

AuditRecord RecordOf(hart::FrameReader& in) {
  AuditRecord r;
  const auto ipv4 = in.Take(r.ipv4.size(), "client IPv4");
  std::copy(ipv4.begin(), ipv4.end(), r.ipv4.begin());
  const auto ipv6 = in.Take(r.ipv6.size(), "client IPv6");
  std::copy(ipv6.begin(), ipv6.end(), r.ipv6.begin());
  r.client_port = Take<std::uint16_t>(in, "client port");
  r.server_port = Take<std::uint16_t>(in, "server port");
  r.connected = Take<std::uint64_t>(in, "connect time");
  r.disconnected = Take<std::uint64_t>(in, "disconnect time");
  r.status = Take<std::uint16_t>(in, "session status");
  r.changes_at_start = Take<std::uint16_t>(in, "change counter at start");
  r.changes_at_end = Take<std::uint16_t>(in, "change counter at end");
  r.publish_pdus = Take<std::uint32_t>(in, "publish count");
  r.request_pdus = Take<std::uint32_t>(in, "request count");
  r.response_pdus = Take<std::uint32_t>(in, "response count");
  return r;
}

}  // namespace

hart::Bytes AuditLogRequest(std::uint8_t start, std::uint8_t count) { return {start, count}; }

hart::Bytes EncodeAuditLog(const AuditLogPage& page) {
  // The count byte is the number of records truncated to 8 bits.
  hart::Bytes out{page.start, static_cast<std::uint8_t>(page.records.size())};
  PutNumber(out, page.powered_up, 8);
  PutNumber(out, page.security_changed, 8);
  PutNumber(out, page.server_status, 2);
  // DecodeAuditLog checks this value before reading any record.
  PutNumber(out, kAuditRecordBytes, 2);
  for (const auto& record : page.records) PutRecord(out, record);
  return out;
}

AuditLogPage DecodeAuditLog(hart::ByteView body) {
  hart::FrameReader in(body);
  AuditLogPage page;
  page.start = in.Byte("start record");
  const auto count = in.Byte("number of records");
  page.powered_up = Take<std::uint64_t>(in, "power-up time");
  page.security_changed = Take<std::uint64_t>(in, "last security change");
  page.server_status = Take<std::uint16_t>(in, "server status");
  const auto size = Take<std::uint16_t>(in, "record size");
  // A different record size would shift every field RecordOf reads, so the page is rejected
  // outright.
  if (size != kAuditRecordBytes)
    throw hart::CodecError("audit log records of " + std::to_string(size) + " bytes, not " +
                           std::to_string(kAuditRecordBytes));
  // Bytes beyond `count` records are left unread.
  for (int n = 0; n < count; ++n) page.records.push_back(RecordOf(in));
  return page;
}

// powered_up_ is the moment this log was built; security_changed is converted to seconds once,
// here.
AuditLog::AuditLog(ChangeCounter counter, std::chrono::system_clock::time_point security_changed, std::size_t capacity)
    : counter_(std::move(counter)),
      powered_up_(Now()),
      security_changed_(SecondsOf(security_changed)),
      capacity_(capacity) {}

// Ids rise by one per call and are never reused, so an evicted record's id no longer matches
// anything.
AuditLog::Id AuditLog::Open(const AuditRecord& peer) {
  auto record = peer;
  record.connected = Now();
  record.disconnected = 0;
  // Start and end begin equal, so an open session shows no changes until Close or Answer refreshes
  // the end. Without a counter, both are 0.
  record.changes_at_start = record.changes_at_end = counter_ ? counter_() : 0;
  records_.emplace_front(next_, record);
  // One record is added per call, so one pop keeps the size at most capacity. With capacity 0 the
  // new record is removed at once, yet its id is still returned.
  if (records_.size() > capacity_) records_.pop_back();
  return next_++;
}

// The pointer refers into the deque and dangles once Open pushes that record out of the ring.
AuditRecord* AuditLog::Find(Id id) {
  const auto found = std::find_if(records_.begin(), records_.end(), [id](const auto& r) { return r.first == id; });
  return found == records_.end() ? nullptr : &found->second;
}

void AuditLog::Close(Id id) {
  auto* record = Find(id);
  // Unknown or evicted ids are ignored.
  if (!record) return;
  record->disconnected = Now();
  if (counter_) record->changes_at_end = counter_();
}

hart::Bytes AuditLog::Answer(hart::ByteView request) {
  hart::FrameReader in(request);
  AuditLogPage page{in.Byte("start record"), powered_up_, security_changed_, 0, {}};
  // This is how many 58-byte records fit after the HART-IP header and the 22-byte page head in the
  // largest secured message.
  const std::size_t fit = (kMaxSecureMessageBytes - kHeaderBytes - kAuditHeadBytes) / kAuditRecordBytes;
  const std::size_t count = std::min<std::size_t>(in.Byte("number of records"), fit);
  // Start counts from the newest record. Example: with 5 records, start 3 and count 10 give
  // records 3 and 4. A start at or past the size gives an empty page.
  for (std::size_t n = page.start; n < records_.size() && page.records.size() < count; ++n) {
    auto record = records_[n].second;
    // This works on a copy, so refreshing an open session's end counter leaves the stored record
    // unchanged.
    if (record.disconnected == 0 && counter_) record.changes_at_end = counter_();
    page.records.push_back(record);
  }
  return EncodeAuditLog(page);
}

}  // namespace ddc::transport::hartip
