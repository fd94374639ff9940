#pragma once
// Keys to entries that stay where they are, in one array by open addressing: filling it takes
// one allocation, and a lookup reads one slot or a few neighbouring ones.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ddc::refhost {

template <class Key, class Value, class Hash = std::hash<Key>>
class FlatIndex {
 public:
  // Room for `count` keys; at most half the slots are ever taken, so probes stay short.
  explicit FlatIndex(std::size_t count = 0)
      : slots_(std::bit_ceil(2 * count + 2)), shift_(64 - std::countr_zero(slots_.size())), room_(count) {}

  // A key keeps its first value; false when it had one already.
  bool Insert(const Key& key, Value* value) {
    auto& slot = slots_[Probe(key)];
    if (slot.second) return false;
    if (room_ == 0) throw std::length_error("flat index is full");
    --room_;
    slot = {key, value};
    return true;
  }
  Value* Find(const Key& key) const { return slots_[Probe(key)].second; }

 private:
  static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

  // The key's slot, or the free slot where it would go. The top bits of the product mix every
  // bit of the hash, so keys whose hashes differ only in their low bits (addresses) spread too.
  std::size_t Probe(const Key& key) const {
    const auto mask = slots_.size() - 1;
    for (auto at = static_cast<std::size_t>((static_cast<std::uint64_t>(Hash{}(key)) * kMultiplier) >> shift_);; at = (at + 1) & mask)
      if (!slots_[at].second || slots_[at].first == key) return at;
  }

  std::vector<std::pair<Key, Value*>> slots_;
  int shift_;
  std::size_t room_;
};

}  // namespace ddc::refhost
