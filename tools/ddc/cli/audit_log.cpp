/*
 * Reads the audit log of a secured HART-IP server and prints it as a table or as one JSON
 * document. RunAuditLog refuses any device string that does not start with a secured scheme, opens
 * the link and casts it to a HartIpClient. WholeLog asks for pages by start index and appends each
 * page's records to the first page. ToJson and PrintTable render that one collected page, using
 * StatusWords for the session status bits, ClientAddress for the peer and Time for UTC text of
 * second counts.
 */
#include "audit_log.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "host/transport/hartip_client.h"
#include "tools/ddc/view/json_export.h"
#include "tools/ddc/view/refusal.h"
#include "tools/ddc/view/status_bar.h"
#include "tools/ddc/view/text_helpers.h"

namespace ddc::tool {

namespace {

using transport::hartip::AuditLogPage;
using transport::hartip::AuditRecord;
namespace session_status = transport::hartip::session_status;

constexpr std::string_view kSecuredSchemes[] = {"hartips://", "hartips+udp://"};

struct StatusWord {
  std::uint16_t bit;
  const char* word;
};
// A status with several bits set gives several words in this table's order, so kAborted|kWrites
// gives {"writes", "aborted"}; bits not listed here produce no word.
constexpr StatusWord kStatusWords[] = {
    {session_status::kWrites, "writes"},     {session_status::kBadInitialization, "bad-initialization"},
    {session_status::kAborted, "aborted"},   {session_status::kTimedOut, "timed-out"},
    {session_status::kInsecure, "insecure"},
};

std::vector<std::string> StatusWords(std::uint16_t status) {
  std::vector<std::string> words;
  for (const auto& [bit, word] : kStatusWords)
    if (status & bit) words.emplace_back(word);
  return words;
}

std::string Time(std::uint64_t seconds) {
  return UtcText(std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
}

// A record holds an IPv4 address, or zeros there and an IPv6 one.
std::string ClientAddress(const AuditRecord& record) {
  // IPv6 is chosen only when every byte of the IPv4 field is zero, since it is compared with a
  // value-initialized array.
  const bool v6 = record.ipv4 == decltype(record.ipv4){};
  // Sized for the longer IPv6 text, so either family fits.
  char text[INET6_ADDRSTRLEN] = "";
  ::inet_ntop(v6 ? AF_INET6 : AF_INET, v6 ? record.ipv6.data() : record.ipv4.data(), text, sizeof text);
  return text;
}

AuditLogPage Page(transport::HartIpClient& server, std::size_t start) {
  try {
    // The start index is narrowed to one byte; WholeLog requests a page only while start is below
    // UINT8_MAX, so the cast never wraps.
    return server.ReadAuditLog(static_cast<std::uint8_t>(start), UINT8_MAX);
  } catch (const hart::CodecError& error) {
    // Codec failures are rethrown as TransportError, so callers handle a single failure type for
    // an unreadable log.
    throw transport::TransportError(std::string("the server's audit log cannot be read: ") + error.what());
  }
}

// Every record, pages read from the start until one comes back empty.
AuditLogPage WholeLog(transport::HartIpClient& server) {
  auto log = Page(server, 0);
  // start counts the records held so far, and an empty first page ends the loop at once. Example:
  // 40 records on the first page gives start 40; 30 more gives start 70; an empty page then stops
  // it.
  for (auto start = log.records.size(); start > 0 && start < UINT8_MAX;) {
    const auto page = Page(server, start);
    if (page.records.empty()) break;
    log.records.insert(log.records.end(), page.records.begin(), page.records.end());
    start += page.records.size();
  }
  return log;
}

Json ToJson(const AuditLogPage& log) {
  Json records = Json::array();
  for (const auto& r : log.records)
    records.push_back({{"client", ClientAddress(r)},
                       {"client_port", r.client_port},
                       {"server_port", r.server_port},
                       {"connected", Time(r.connected)},
                       {"disconnected", r.disconnected ? Json(Time(r.disconnected)) : Json(nullptr)},
                       {"status", StatusWords(r.status)},
                       {"changes_at_start", r.changes_at_start},
                       {"changes_at_end", r.changes_at_end},
                       {"publish_pdus", r.publish_pdus},
                       {"request_pdus", r.request_pdus},
                       {"response_pdus", r.response_pdus}});
  // A zero security_changed, like a zero disconnected time in a record, becomes JSON null rather
  // than the epoch.
  return {{"powered_up", Time(log.powered_up)},
          {"security_changed", log.security_changed ? Json(Time(log.security_changed)) : Json(nullptr)},
          {"server_status", log.server_status},
          {"records", records}};
}

void PrintTable(const AuditLogPage& log, std::ostream& out) {
  // In text, a zero security_changed prints "never", and a zero disconnected time prints "open"
  // below.
  out << "server powered up " << Time(log.powered_up) << ", keys last changed "
      << (log.security_changed ? Time(log.security_changed) : "never") << ", " << log.records.size()
      << " sessions, newest first\n";
  // snprintf truncates a row longer than 255 characters instead of overflowing; the 40-wide client
  // column fits an IPv6 address with its port.
  char line[256];
  std::snprintf(line, sizeof line, "%-40s %5s  %-20s  %-20s  %-7s  %5s  %5s  %s\n", "client", "port", "connected",
                "disconnected", "changes", "reqs", "resps", "status");
  out << line;
  for (const auto& r : log.records) {
    const auto changes = std::to_string(r.changes_at_start) + "-" + std::to_string(r.changes_at_end);
    // The c_str() pointers of the temporaries stay valid until the end of this full expression, so
    // snprintf reads live strings.
    std::snprintf(line, sizeof line, "%-40s %5u  %-20s  %-20s  %-7s  %5u  %5u  %s\n",
                  (ClientAddress(r) + ":" + std::to_string(r.client_port)).c_str(), unsigned{r.server_port},
                  Time(r.connected).c_str(), r.disconnected ? Time(r.disconnected).c_str() : "open", changes.c_str(),
                  static_cast<unsigned>(r.request_pdus), static_cast<unsigned>(r.response_pdus),
                  Joined(StatusWords(r.status), ",", "-").c_str());
    out << line;
  }
}

}  // namespace

void RunAuditLog(const DeviceOptions& device, bool json, std::ostream& out) {
  // Checked before anything is opened, so a refused device is never contacted.
  if (std::none_of(std::begin(kSecuredSchemes), std::end(kSecuredSchemes),
                   [&](std::string_view scheme) { return device.device.starts_with(scheme); }))
    throw Refusal("the audit log is read from a secured HART-IP server: --device hartips://HOST[:PORT] or "
                  "hartips+udp://HOST[:PORT], not " + device.device);
  const auto link = Opening([&] { return transport::Open(device.device, nullptr, device.link); });
  // A reference dynamic_cast throws std::bad_cast if the opened link is not a HartIpClient; the
  // scheme check above is what keeps other links out.
  const auto log = WholeLog(dynamic_cast<transport::HartIpClient&>(*link));
  if (json)
    out << Serialize(ToJson(log), 2) << '\n';
  else
    PrintTable(log, out);
}

}  // namespace ddc::tool
