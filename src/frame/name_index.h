#pragma once
// Exact, case-sensitive lookup from an item name to its entry in one catalogue list, in O(1).
// Names are unique within a kind, so the first match in registration order is the only one.

#include <string_view>
#include <unordered_map>
#include <vector>

namespace ddc::frame {

template <class Entry>
class NameIndex {
 public:
  explicit NameIndex(const std::vector<Entry>& entries) {
    // Sparse buckets keep every name's lookup the same cost, wherever it stands in the list.
    index_.max_load_factor(kLoadFactor);
    index_.reserve(entries.size());
    for (const auto& entry : entries) index_.emplace(entry.name, &entry);
  }
  const Entry* Find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  static constexpr float kLoadFactor = 0.25f;
  std::unordered_map<std::string_view, const Entry*> index_;
};

// The index of a catalogue list, built once on first use and never changed afterwards.
template <class Entry, const std::vector<Entry>& (*Catalogue)()>
const NameIndex<Entry>& IndexOf() {
  static const NameIndex<Entry> index(Catalogue());
  return index;
}

}  // namespace ddc::frame
