#include "frame/item_ids.h"

#include <array>
#include <string>
#include <unordered_map>

namespace ddc::frame {

namespace {

// Each kind's identities by name, keyed by the name the identity itself holds.
using Ids = std::unordered_map<std::string_view, host::DDItemIdPtr>;
constexpr std::size_t kKinds = host::kCollectionKind + 1;

}  // namespace

// Per thread, so that threads building at once share no lock.
const host::DDItemIdPtr& ItemId(std::string_view name, std::int32_t kind) {
  thread_local std::array<Ids, kKinds> by_kind;
  auto& ids = by_kind.at(static_cast<std::size_t>(kind));
  if (const auto found = ids.find(name); found != ids.end()) return found->second;
  auto id = host::NewItemId(std::string(name), kind);
  const std::string_view key = id->Name();
  return ids.emplace(key, std::move(id)).first->second;
}

}  // namespace ddc::frame
