#pragma once
// Exact, case-sensitive lookup from an item name to its entry in one catalogue list, in O(1)
// and with the same work for every name, wherever it stands in the list and however long it
// is: one hash of two words, one slot, one comparison. A name listed twice is found as its
// first entry, as a chain of comparisons in registration order would find it.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <vector>

namespace ddc::frame {

template <class Entry>
class NameIndex {
 public:
  // Names fall into small groups by their hash; each group, the largest first, gets the first
  // seed that puts every one of its names into a free slot of its own.
  explicit NameIndex(const std::vector<Entry>& entries)
      : seeds_(std::bit_ceil(entries.size() / kNamesPerGroup + 2)),
        slots_(std::bit_ceil(entries.size() * kSlotsPerName + 2)) {
    const auto groups = Grouped(entries);
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return groups[a].size() > groups[b].size(); });
    for (const auto group : order) seeds_[group] = Place(groups[group]);
  }

  const Entry* Find(std::string_view name) const {
    const auto hash = Hash(name);
    const Slot& slot = slots_[SlotOf(hash, seeds_[GroupOf(hash)])];
    if (slot.hash != hash || !slot.entry) return nullptr;
    if (slot.entry->name == name) return slot.entry;
    for (const auto* twin : twins_)
      if (twin->name == name) return twin;
    return nullptr;
  }

 private:
  static constexpr std::size_t kNamesPerGroup = 4;
  static constexpr std::size_t kSlotsPerName = 2;
  static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  static constexpr std::uint64_t kTailMultiplier = 0xC2B2AE3D27D4EB4Fu;

  struct Slot {
    std::uint64_t hash = 0;
    const Entry* entry = nullptr;
  };

  // The length and the first and last eight bytes, which cover names of up to 16 bytes. Longer
  // names of one length that differ only between those bytes are twins.
  static std::uint64_t Hash(std::string_view name) {
    const auto size = name.size();
    std::uint64_t hash = size;
    if (size < sizeof hash) {
      for (const char c : name) hash = (hash << 8) | static_cast<unsigned char>(c);
      return hash * kMultiplier;
    }
    hash += Load(name.data()) * kMultiplier;
    hash += Load(name.data() + size - sizeof hash) * kTailMultiplier;
    return (hash ^ (hash >> 32)) * kMultiplier;
  }
  static std::uint64_t Load(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  }

  // The top bits of a product, which every bit of the hash reaches.
  std::size_t GroupOf(std::uint64_t hash) const { return hash >> group_shift_; }
  std::size_t SlotOf(std::uint64_t hash, std::uint32_t seed) const {
    return ((hash ^ seed) * kTailMultiplier) >> slot_shift_;
  }

  // Each name once, in its group; a name whose hash another name of its group already has (a
  // twin) is kept aside instead.
  std::vector<std::vector<const Entry*>> Grouped(const std::vector<Entry>& entries) {
    std::vector<std::vector<const Entry*>> groups(seeds_.size());
    for (const auto& entry : entries) {
      const auto hash = Hash(entry.name);
      auto& group = groups[GroupOf(hash)];
      const auto same = [&](const Entry* e) { return e->name == entry.name; };
      if (std::any_of(group.begin(), group.end(), same) || std::any_of(twins_.begin(), twins_.end(), same)) continue;
      if (std::any_of(group.begin(), group.end(), [&](const Entry* e) { return Hash(e->name) == hash; }))
        twins_.push_back(&entry);
      else
        group.push_back(&entry);
    }
    return groups;
  }

  std::uint32_t Place(const std::vector<const Entry*>& group) {
    for (std::uint32_t seed = 0;; ++seed) {
      std::vector<std::size_t> taken;
      for (const auto* entry : group) {
        const auto at = SlotOf(Hash(entry->name), seed);
        if (slots_[at].entry || std::find(taken.begin(), taken.end(), at) != taken.end()) break;
        taken.push_back(at);
      }
      if (taken.size() < group.size()) continue;
      for (std::size_t i = 0; i < group.size(); ++i) slots_[taken[i]] = {Hash(group[i]->name), group[i]};
      return seed;
    }
  }

  std::vector<std::uint32_t> seeds_;
  std::vector<Slot> slots_;
  std::vector<const Entry*> twins_;
  int group_shift_ = 64 - std::countr_zero(seeds_.size());
  int slot_shift_ = 64 - std::countr_zero(slots_.size());
};

// The index of a catalogue list, built once on first use and never changed afterwards.
template <class Entry, const std::vector<Entry>& (*Catalogue)()>
const NameIndex<Entry>& IndexOf() {
  static const NameIndex<Entry> index(Catalogue());
  return index;
}

}  // namespace ddc::frame
