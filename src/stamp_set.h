// The constant-time-clear set of ids that every per-run mark and counter of
// the engines uses.
#ifndef FDPRESERVE_STAMP_SET_H_
#define FDPRESERVE_STAMP_SET_H_

#include <cstddef>
#include <cstdint>
#include <vector>

// A set of ids below a bound that empties in constant time: each id carries
// the epoch in which it was last added, and reset() starts a new epoch.
// contains, add and remove cost O(1), reset O(1) amortised: when the epoch
// counter wraps past 2^32 - 1, every stamp is zeroed once (O(size)), so an id
// stamped 2^32 epochs ago can never look present again. The engine uses this
// one kind of set for every per-run mark and counter.
class StampSet {
 public:
  // Makes an empty set of ids below `size`; `first_epoch` (never 0) lets a
  // test start just below the wrap.
  explicit StampSet(std::size_t size = 0, std::uint32_t first_epoch = 1);

  // Returns whether `id` is in the set.
  bool contains(std::uint32_t id) const { return stamp_[id] == epoch_; }
  // Adds `id`; returns true when it was not in the set before.
  bool add(std::uint32_t id) {
    if (stamp_[id] == epoch_) return false;
    stamp_[id] = epoch_;
    return true;
  }
  // Removes `id`, present or not.
  void remove(std::uint32_t id) { stamp_[id] = 0; }
  // Empties the set.
  void reset();
  // Raises the bound to `size` ids; the new ids are not in the set.
  void grow(std::size_t size) {
    if (size > stamp_.size()) stamp_.resize(size, 0);
  }
  // Returns the current epoch, for tests of the wrap.
  std::uint32_t epoch() const { return epoch_; }

 private:
  std::uint32_t epoch_;
  std::vector<std::uint32_t> stamp_;  // 0 is never an epoch: "never added"
};

#endif  // FDPRESERVE_STAMP_SET_H_
