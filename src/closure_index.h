// Many attribute closures under one fixed list of dependencies: the
// counter-based linear-time closure over an index built once, with the work
// of every closure counted so that callers can keep to a budget.
#ifndef FDPRESERVE_CLOSURE_INDEX_H_
#define FDPRESERVE_CLOSURE_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"
#include "preservation.h"

// Closures under the dependencies lhs[i] -> rhs[i] over attribute ids below
// an attribute count. Building costs O(attributes + size of the lists);
// each closure costs O(attributes joined + left-side entries and right-side
// entries it touches), never the size of the whole list (Beeri and
// Bernstein's counters, kept in StampSets). Holds references to `lhs` and
// `rhs`, which must outlive it.
class ClosureIndex {
 public:
  // Indexes `lhs` and `rhs` (the same number of sets) over ids below
  // `attribute_count`; no dependencies gives closures equal to their start.
  ClosureIndex(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs);

  // Computes the closure of the ids [begin, end), ignoring disabled
  // dependencies and dependency `skipped` (pass kNoDependency for none), and
  // returns its members in the order reached; an empty start gives what the
  // dependencies with an empty left side imply. Valid until the next call.
  const std::vector<std::uint32_t>& close(const std::uint32_t* begin, const std::uint32_t* end,
                                          std::size_t skipped = kNoDependency);
  // Same, for the ids of `start`.
  const std::vector<std::uint32_t>& close(const std::vector<std::uint32_t>& start,
                                          std::size_t skipped = kNoDependency) {
    return close(start.data(), start.data() + start.size(), skipped);
  }
  // Computes the closure of the ids [begin, end) as close() does, but stops
  // as soon as it holds all `goal_size` ids of `goal`: then the members are
  // only part of the closure, though all of the goal. Returns whether it
  // stopped so; the members are valid until the next call.
  bool close_until(const std::uint32_t* begin, const std::uint32_t* end, const StampSet& goal,
                   std::size_t goal_size);
  // Returns the members of the last closure, in the order reached.
  const std::vector<std::uint32_t>& members() const { return members_; }
  // Returns whether `id` is in the last closure computed.
  bool in_closure(std::uint32_t id) const { return in_closure_.contains(id); }
  // Leaves dependency `dependency` out of every later closure.
  void disable(std::size_t dependency) { disabled_[dependency] = 1; }
  // Returns the work units of all closures so far: one per attribute
  // joined and per list entry read.
  std::uint64_t work() const { return work_; }

  static constexpr std::size_t kNoDependency = ~std::size_t{0};

 private:
  void fire(std::size_t dependency);
  void join(std::uint32_t id);
  // Runs the closure from [begin, end) until done or the goal is reached.
  void run(const std::uint32_t* begin, const std::uint32_t* end, std::size_t skipped);

  const IdLists& lhs_;
  const IdLists& rhs_;
  IdLists uses_;                        // attribute -> dependencies with it on the left
  std::vector<std::uint32_t> unconditional_;  // dependencies with an empty left side
  std::vector<char> disabled_;          // per dependency
  std::size_t skipped_ = kNoDependency;  // dependency ignored by the running closure
  StampSet in_closure_;                 // attributes of the last closure
  StampSet counting_;                   // dependencies whose `unmet_` is live in this closure
  std::vector<std::uint32_t> unmet_;    // per dependency: left-side attributes not yet reached
  std::vector<std::uint32_t> members_;  // the last closure, in the order reached
  const StampSet* goal_ = nullptr;      // ids whose arrival ends close_until
  std::size_t goal_left_ = 0;           // ids of the goal not yet reached; 0 = stop
  std::uint64_t work_ = 0;
};

#endif  // FDPRESERVE_CLOSURE_INDEX_H_
