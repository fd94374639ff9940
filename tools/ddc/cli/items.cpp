/*
 * Lists, shows and dumps the description's items through a Session's reference host. RunItems
 * needs no device. It prints the names in a column as wide as the longest name plus two, followed
 * by a count for each kind. RunShow builds one item as JSON, prints it raw or as an outline, and
 * then prints the diagnostics its own build added. RunDump serializes the dump document of the
 * session's host and state.
 */
#include "items.h"

#include <algorithm>
#include <iomanip>
#include <map>

#include "outline.h"
#include "session.h"
#include "tools/ddc/view/dump.h"
#include "tools/ddc/view/item_kinds.h"
#include "tools/ddc/view/refusal.h"

namespace ddc::tool {

namespace {

// Returns 0 for an empty list.
std::size_t LongestName(const host::DDItemList& items) {
  std::size_t longest = 0;
  for (const auto& item : items) longest = std::max(longest, item->Id()->Name().size());
  return longest;
}

void PrintCounts(const std::map<std::int32_t, std::size_t>& counts, std::ostream& out) {
  std::size_t total = 0;
  for (const auto& [kind, count] : counts) {
    out << KindName(kind) << ": " << count << '\n';
    total += count;
  }
  out << "total: " << total << '\n';
}

}  // namespace

void RunItems(std::optional<std::int32_t> kind, std::ostream& out) {
  Session session({}, std::nullopt);
  const auto& items = *session.Host().Items();
  // Two spaces beyond the longest name: when the longest name has 10 characters, each kind name
  // starts at column 12.
  const auto width = static_cast<int>(LongestName(items)) + 2;
  std::map<std::int32_t, std::size_t> counts;
  // Seeding the requested kind makes its count print as 0 when no item matches, rather than only
  // "total: 0".
  if (kind) counts[*kind] = 0;
  for (const auto& item : items) {
    const auto& id = *item->Id();
    if (kind && id.Kind() != *kind) continue;
    out << std::left << std::setw(width) << id.Name() << KindName(id.Kind()) << '\n';
    // std::map orders the counts by kind number, not by the order in which kinds first appear.
    ++counts[id.Kind()];
  }
  out << '\n';
  PrintCounts(counts, out);
}

void RunShow(const std::string& name, bool as_json, const std::vector<std::string>& settings,
             const std::optional<DeviceOptions>& device, std::ostream& out) {
  // Resolves the name to its kind and builds its JSON; an unknown name is a Refusal. Session
  // receives this lookup too, and it is run again below on the session's host.
  const auto item = [&](refhost::ReferenceHost& host) {
    const auto kind = host.KindOf(name);
    if (!kind) throw Refusal("no item named " + name);
    return std::make_pair(*kind, ItemJson(host, *host.Find(name, *kind)->Id()));
  };
  Session session(settings, device, item);
  auto& host = session.Host();
  // What reading the device reported is not the item's: only its own build's problems are shown.
  const auto reported_before = host.Diagnostics()->Messages().size();
  const auto [kind, json] = item(host);
  if (as_json) {
    out << Serialize(json, 2) << '\n';
    return;
  }
  out << KindName(kind) << ' ' << name << '\n';
  PrintOutline(json, out, 2);
  const auto& messages = host.Diagnostics()->Messages();
  // Starts at the count taken before the build, so only the messages the build added are printed.
  for (auto message = messages.begin() + static_cast<std::ptrdiff_t>(reported_before); message != messages.end();
       ++message)
    out << "diagnostic: " << *message << '\n';
}

void RunDump(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device, std::ostream& out) {
  Session session(settings, device);
  // Indented by 2, as one document covering every item.
  out << Serialize(DumpDocument(session.Host(), session.State()), 2) << '\n';
}

}  // namespace ddc::tool
