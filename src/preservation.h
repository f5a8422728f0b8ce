// Fast dependency-preservation engine over interned attribute ids. Decides
// the same property as preserves_reference in analysis.h; the comment at the
// top of preservation.cpp gives its method and its worst-case cost.
#ifndef FDPRESERVE_PRESERVATION_H_
#define FDPRESERVE_PRESERVATION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"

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

// Knobs of the engine that only tests turn.
struct EngineOptions {
  std::uint32_t first_epoch = 1;  // epoch every StampSet of the engine starts at
  // Closures under the known dependencies as 64-bit masks on inputs of at
  // most 64 attributes; off, those inputs take the general path.
  bool word_closures = true;
};

// Returns whether the decomposition `schemas` preserves every dependency
// lhs[i] -> rhs[i]. Attribute ids are below `attribute_count`; `lhs` and `rhs`
// hold the same number of sets. True when there are no dependencies. Stops at
// the first dependency found lost.
bool preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
               const IdLists& rhs, const EngineOptions& options = EngineOptions{});

// One dependency that the decomposition does not preserve.
struct LostDependency {
  std::size_t index;                   // position of the dependency in lhs/rhs
  std::vector<std::uint32_t> reached;  // Z: closure of lhs[index] under the projections, ascending ids
};

// Returns every dependency lhs[i] -> rhs[i] that the decomposition does not
// preserve, in input order, each with Z = closure of its left side under the
// union of the projections of F onto the schemas (what the textbook Z-growth
// ends with). Empty when all are preserved, and when there are no dependencies.
std::vector<LostDependency> lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                              const IdLists& lhs, const IdLists& rhs,
                                              const EngineOptions& options = EngineOptions{});

// Returns the closure of the ids `start` under every dependency lhs[i] ->
// rhs[i], ascending: the counter-based linear-time closure the engine uses.
// Ids are below `attribute_count`; an empty `start` gives what the
// dependencies with an empty left side imply.
std::vector<std::uint32_t> closure_under(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs,
                                         const std::vector<std::uint32_t>& start);

#endif  // FDPRESERVE_PRESERVATION_H_
