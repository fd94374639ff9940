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
  const auto width = static_cast<int>(LongestName(items)) + 2;
  std::map<std::int32_t, std::size_t> counts;
  if (kind) counts[*kind] = 0;
  for (const auto& item : items) {
    const auto& id = *item->Id();
    if (kind && id.Kind() != *kind) continue;
    out << std::left << std::setw(width) << id.Name() << KindName(id.Kind()) << '\n';
    ++counts[id.Kind()];
  }
  out << '\n';
  PrintCounts(counts, out);
}

void RunShow(const std::string& name, bool as_json, const std::vector<std::string>& settings,
             const std::optional<DeviceOptions>& device, std::ostream& out) {
  Session session(settings, device);
  auto& host = session.Host();
  const auto kind = host.KindOf(name);
  if (!kind) throw Refusal("no item named " + name);
  const auto json = ItemJson(host, *host.Find(name, *kind)->Id());
  if (as_json) {
    out << Serialize(json, 2) << '\n';
    return;
  }
  out << KindName(*kind) << ' ' << name << '\n';
  PrintOutline(json, out, 2);
  for (const auto& message : host.Diagnostics()->Messages()) out << "diagnostic: " << message << '\n';
}

void RunDump(const std::vector<std::string>& settings, const std::optional<DeviceOptions>& device, std::ostream& out) {
  Session session(settings, device);
  out << Serialize(DumpDocument(session.Host(), session.State()), 2) << '\n';
}

}  // namespace ddc::tool
