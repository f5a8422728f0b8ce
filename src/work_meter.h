// Deterministic work counts of the preservation engines: the unit in which
// the engine's bound is stated, and the meter that stops a run once it has
// spent what it was allowed.
#ifndef FDPRESERVE_WORK_METER_H_
#define FDPRESERVE_WORK_METER_H_

#include <cstdint>
#include <functional>
#include <limits>

// Thrown by WorkMeter::charge when the allowance is spent; the run that
// threw leaves nothing behind but freed memory.
struct WorkBudgetSpent {};

// Counts units of work (one counter step, one id scanned, one attribute
// joined). Before the unit that would exceed the limit it asks its
// `on_spent` for a new limit, if it has one, which may do other work first
// (the race in preservation.cpp runs the plain path there) or throw; without
// one, or when the new limit is no higher, it throws WorkBudgetSpent.
// charge is O(1) while within the limit: one add and one compare.
class WorkMeter {
 public:
  // Makes a meter that allows `limit` units; the default never stops.
  explicit WorkMeter(std::uint64_t limit = std::numeric_limits<std::uint64_t>::max()) : limit_(limit) {}

  // Records `units` of work about to be done; throws WorkBudgetSpent instead
  // when they would take the total past the limit and no higher one is given.
  void charge(std::uint64_t units) {
    while (units > limit_ - used_) raise_limit();
    used_ += units;
  }
  // Returns the units recorded so far.
  std::uint64_t used() const { return used_; }
  // Returns the current limit.
  std::uint64_t limit() const { return limit_; }

  // Given the spent limit, returns the next one (or throws).
  std::function<std::uint64_t(std::uint64_t)> on_spent;

 private:
  void raise_limit() {
    const std::uint64_t next = on_spent ? on_spent(limit_) : limit_;
    if (next <= limit_) throw WorkBudgetSpent{};
    limit_ = next;
  }

  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

// Returns the units of one binary search over n ids: its halvings.
inline std::uint64_t search_units(std::uint64_t n) {
  std::uint64_t h = 1;
  while (n >>= 1) ++h;
  return h;
}

// What the plain Z-growth did, in its own units; total() is its work.
struct PlainWork {
  std::uint64_t setup_ids = 0;      // ids read while indexing the input
  std::uint64_t schema_feeds = 0;   // (attribute, schema) pairs fed to a schema's closure
  std::uint64_t counter_steps = 0;  // left-side counters decremented
  std::uint64_t joins = 0;          // attributes scanned on right sides that fired
  std::uint64_t searches = 0;       // halvings of binary searches and sorts
  std::uint64_t table_slots = 0;    // slots of the closure-state tables zeroed as they grew
  std::uint64_t reported_ids = 0;   // ids of Z and of right sides handled to record lost lines

  // Returns the sum of the counts.
  std::uint64_t total() const {
    return setup_ids + schema_feeds + counter_steps + joins + searches + table_slots + reported_ids;
  }
};

// Which path of the engine gave the answer.
enum class Winner : std::uint8_t { kAccelerated, kPlain };

// What one call of the engine did, in work units.
struct EngineWork {
  std::uint64_t accelerated = 0;      // units spent by the accelerated path
  PlainWork plain;                    // plain units spent by the plain path
  std::uint64_t plain_unit_cost = 1;  // what a plain unit counts in accelerated units
  std::uint32_t rounds = 0;           // rounds of the race
  Winner winner = Winner::kAccelerated;
  bool plain_withdrew = false;        // the plain path's tables passed their limit

  // Returns the engine's total work in accelerated units.
  std::uint64_t total() const { return accelerated + plain_unit_cost * plain.total(); }
};

#endif  // FDPRESERVE_WORK_METER_H_
