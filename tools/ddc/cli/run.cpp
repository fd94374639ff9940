/*
 * Implements ddc run. It parses an optional --fail-at into an exchange number and a fault, opens
 * the device with signal abort, and refuses an unknown method, or --fail-at on a device that is
 * not simulated, before anything runs. Inside the connection it takes a baseline, runs the method,
 * lets Settle handle a failed run, then prints the changes or a JSON document. A --fail-at whose
 * exchange the run never reached is refused afterwards.
 */
#include "run.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "presentation.h"
#include "shown_run.h"
#include "tools/ddc/view/view_json.h"

namespace ddc::tool {

namespace {

// No run makes more exchanges than this: the table write makes 38.
constexpr int kMaxFailAt = 10000;

struct FailAt {
  int exchange;
  sim::Fault fault;
};

struct NamedFault {
  std::string_view name;
  sim::Fault fault;
};

const NamedFault kNamedFaults[] = {{"timeout", sim::Fault::NoAnswer()}, {"comm", sim::Fault::CommError()}};

template <class Int>
std::optional<Int> Whole(std::string_view text) {
  // Only text that parses to its end counts: "12" gives 12, while "12x" or "" gives nothing. For
  // uint8_t, "256" is out of range and also gives nothing.
  Int value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// N[:KIND], KIND timeout (the default), comm or a response code.
FailAt ParseFailAt(std::string_view text) {
  // With no colon, find returns npos and min clamps it to the size. So "5" gives exchange 5 with
  // the default NoAnswer fault, while "5:comm" splits after the 5.
  const auto colon = std::min(text.find(':'), text.size());
  const auto exchange = Whole<int>(text.substr(0, colon));
  if (!exchange || *exchange < 1 || *exchange > kMaxFailAt)
    throw Refusal("--fail-at " + std::string(text) + ": N is a whole number from 1 to " + std::to_string(kMaxFailAt));
  if (colon == text.size()) return {*exchange, sim::Fault::NoAnswer()};
  const auto kind = text.substr(colon + 1);
  for (const auto& named : kNamedFaults)
    if (named.name == kind) return {*exchange, named.fault};
  // A kind that is neither name is tried as a response code, e.g. "7:16" gives Response(16) at
  // exchange 7.
  if (const auto code = Whole<std::uint8_t>(kind)) return {*exchange, sim::Fault::Response(*code)};
  throw Refusal("--fail-at " + std::string(text) + ": KIND is timeout, comm or a response code 0 to 255");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Json RunJson(refhost::ReferenceHost& host, const std::string& method, const std::string& shown, const Values& before,
             const std::string& lang) {
  return {{"method", method},
          {"completed", true},
          {"shown", Lines(shown)},
          {"changed", ChangedJson(host, before, lang)}};
}

}  // namespace

void RunMethodCommand(const DeviceOptions& device, const std::string& method, const std::optional<std::string>& fail_at,
                      const std::string& lang, bool json, std::ostream& out) {
  const auto failure = fail_at ? std::optional(ParseFailAt(*fail_at)) : std::nullopt;
  OpenedForRun run(device);
  auto& connection = run.connection;
  auto& host = connection.Host();
  if (!host.Find(method, host::kMethodKind)) throw Refusal("no method " + method);
  auto* simulated = connection.Simulated();
  if (failure && !simulated)
    throw Refusal("--fail-at makes the simulated transmitter fail; the device is " + device.device);
  const auto editor = FindTableEditor(host);
  int exchanges = 0;
  connection.Run([&] {
    const Connection::Baseline baseline(connection);  // the run reads what it needs as it goes
    const auto& before = baseline.Values();
    // The count is taken relative to start, so only this run's exchanges are measured against N.
    const int start = simulated ? simulated->Exchanges() : 0;
    if (failure) simulated->FailAt(failure->exchange, failure->fault);
    std::ostringstream shown;  // with --json, what the run shows goes into the document
    // With --json the run's output is buffered and later split into lines for "shown"; otherwise
    // it streams straight to out.
    auto& shown_on = json ? shown : out;
    const auto outcome = ShowRun(host, editor, method, lang, shown_on);
    exchanges = simulated ? simulated->Exchanges() - start : 0;
    Settle(connection, editor, outcome, before, lang, shown_on);
    if (json) PrintJson(RunJson(host, method, shown.str(), before, lang), out);
    else PrintChanges(host, before, lang, out);
  });
  // This is checked after Run returns. A fault set past the run's last exchange never fired, e.g.
  // N 50 on a run of 38 exchanges.
  if (failure && exchanges < failure->exchange)
    throw Refusal("--fail-at " + *fail_at + ": the run made only " + std::to_string(exchanges) + " exchange" +
                  (exchanges == 1 ? "" : "s"));
}

}  // namespace ddc::tool
