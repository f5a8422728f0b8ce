// A map from pairs of 32-bit ids to 32-bit values that empties in constant
// time: the per-schema closure states of the plain Z-growth live in it, so
// their memory follows the work done, not schemas times attributes.
#ifndef FDPRESERVE_PAIR_TABLE_H_
#define FDPRESERVE_PAIR_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// Open addressing with linear probing over a keyed mix of the pair, at most
// half full. Each slot carries the epoch of its last write, and clear()
// starts a new epoch, so a slot from an earlier epoch reads as empty. The
// key of the mix is chosen by the caller (a random one per run): ids are
// derived from names that the input chooses, and a fixed mix would let an
// input crowd them into one run of slots.
// find_or_add: O(1) expected; clear: O(1) amortised (when the epoch counter
// wraps every slot is zeroed once); memory: at most four slots per pair
// added since the table was made.
class PairTable {
 public:
  // Makes an empty table whose mix uses `key`.
  explicit PairTable(std::uint64_t key) : key_(key) {}

  // Returns the value stored for (a, b), first storing `initial` when the
  // pair is not in the table.
  std::uint32_t& find_or_add(std::uint32_t a, std::uint32_t b, std::uint32_t initial) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    const std::uint64_t pair = std::uint64_t{a} << 32 | b;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = slot_of(pair);; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.epoch != epoch_) {
        slot = Slot{pair, initial, epoch_};
        ++count_;
        return slot.value;
      }
      if (slot.pair == pair) return slot.value;
    }
  }
  // Removes every pair.
  void clear() {
    count_ = 0;
    if (++epoch_ == 0) {
      for (Slot& slot : slots_) slot.epoch = 0;
      zeroed_ += slots_.size();
      epoch_ = 1;
    }
  }
  // Returns the slots the table holds now: its memory, 16 bytes a slot.
  std::size_t slot_count() const { return slots_.size(); }
  // Returns the slots zeroed so far, by growth and by epoch wraps: work that
  // no lookup accounts for (a table that grows to S slots has zeroed < 2 S).
  std::uint64_t slots_zeroed() const { return zeroed_; }

 private:
  struct Slot {
    std::uint64_t pair = 0;
    std::uint32_t value = 0;
    std::uint32_t epoch = 0;  // 0 is never an epoch: "empty"
  };

  std::size_t slot_of(std::uint64_t pair) const {
    // A keyed variant of the splitmix64 finaliser.
    std::uint64_t h = pair ^ key_;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }

  void grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
    zeroed_ += slots_.size();
    const std::uint32_t live = epoch_;
    epoch_ = 1;
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.epoch == live) find_or_add(static_cast<std::uint32_t>(slot.pair >> 32),
                                          static_cast<std::uint32_t>(slot.pair), slot.value);
    }
  }

  std::uint64_t key_;
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t epoch_ = 1;
  std::uint64_t zeroed_ = 0;
};

#endif  // FDPRESERVE_PAIR_TABLE_H_
