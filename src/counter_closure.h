// The dependency index and the counter-based closure over it (Beeri and
// Bernstein): the closure that steps 3 and 4 of the overview in
// preservation.cpp run and resume, under K or under F.
#ifndef FDPRESERVE_COUNTER_CLOSURE_H_
#define FDPRESERVE_COUNTER_CLOSURE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "attribute_set.h"
#include "engine_id.h"
#include "stamp_set.h"
#include "work_meter.h"

namespace engine {

// Dependency indexes and the counter-based closure (Beeri and Bernstein):
// every node (one left side) counts its left-side attributes not yet reached
// and fires at zero, so a closure costs the uses of the attributes it reaches.

// The uses of an attribute (nodes with it on their left side) are one array
// for the nodes present when the index is frozen, and a linked list for
// nodes added later (learned ones): a list per attribute would cost more
// than the rest of the index on inputs with many attributes.
struct DependencyIndex {
  std::size_t attribute_count;
  IdLists lhs;                    // per node
  IdLists rhs;                    // per node: live attributes, then sinks, each ascending
  std::vector<Id> sinks_begin;    // per node: position in rhs.ids where its sinks start
  std::vector<Id> unconditional;  // nodes with an empty left side, outside K excepted
  std::vector<Id> unconditional_outside_k;
  bool frozen = false;
  IdLists frozen_uses;                        // attribute -> nodes added before freezing
  std::vector<Id> first_later_use;            // attribute -> entry in later_uses, or kNone
  std::vector<Id> first_outside_use;          // the same for nodes outside K
  std::vector<std::pair<Id, Id>> later_uses;  // (node, next entry)

  explicit DependencyIndex(std::size_t n) : attribute_count(n) {}
  std::size_t size() const { return lhs.size(); }
};

// Which closures see a node: all, or only those under F (a line outside K).
enum class Scope { kKnown, kWholeF };

// Appends a node lhs -> live u sinks and returns its number. Nodes outside K
// come only after freezing.
Id add_node(DependencyIndex& index, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
            const std::vector<Id>& sinks, Scope scope = Scope::kKnown);

// Calls visit(node) for every node with attribute a on its left side (in K
// only, or in all of the index), until one returns true; returns whether one
// did.
template <typename Visit>
bool for_each_use(const DependencyIndex& index, Id a, Scope scope, Visit visit) {
  for (const Id* node = index.frozen_uses.begin(a); node != index.frozen_uses.end(a); ++node) {
    if (visit(*node)) return true;
  }
  for (Id e = index.first_later_use[a]; e != kNone; e = index.later_uses[e].second) {
    if (visit(index.later_uses[e].first)) return true;
  }
  if (scope == Scope::kKnown) return false;
  for (Id e = index.first_outside_use[a]; e != kNone; e = index.later_uses[e].second) {
    if (visit(index.later_uses[e].first)) return true;
  }
  return false;
}

// The live counters of a closure: how many left-side attributes of each
// node are not yet reached. Closures that are never resumed once complete
// may share one.
struct NodeCounters {
  StampSet counting;  // nodes whose counter in `missing` is live
  std::vector<Id> missing;

  explicit NodeCounters(std::uint32_t first_epoch) : counting(0, first_epoch) {}
};

// State of one closure: what it reached, in order, and its counters.
// A closure stopped early by its hooks is not resumed.
struct ClosureRun {
  StampSet reached;  // attributes
  NodeCounters& counters;
  WorkMeter& meter;         // charged one unit per use counted and per right-side id scanned
  std::vector<Id> members;  // in the order reached
  std::size_t next = 0;     // members before this have fired their uses

  ClosureRun(std::size_t attribute_count, NodeCounters& c, WorkMeter& m, std::uint32_t first_epoch)
      : reached(attribute_count, first_epoch), counters(c), meter(m) {}
};

// Which sinks a closure joins: those in a watch list, or all of them.
enum class SinkMode { kWatched, kAll };

// What a closure calls back: joined(a) once per attribute it reaches and
// fired(node) once per node that fires, before its right side; either
// returning true stops the closure.
template <typename Joined, typename Fired>
struct ClosureHooks {
  ClosureHooks(Joined j, Fired f, SinkMode s, const std::vector<Id>& w, const StampSet& ws)
      : joined(j), fired(f), sinks(s), watched(&w), watched_set(&ws) {}

  Joined joined;
  Fired fired;
  SinkMode sinks;
  const std::vector<Id>* watched;   // sinks worth joining, for kWatched
  const StampSet* watched_set;      // holds the watched sinks (it may hold more, but no other sinks)
  Scope scope = Scope::kWholeF;     // kKnown: a closure under K, which ignores lines outside K
  std::size_t sink_scan_ratio = 8;  // see EngineOptions
};

// Returns the hooks of a closure that calls `joined` and `fired` and joins
// the sinks `sinks` says (the watched ones are `watched`, held by
// `watched_set`), for closures under F.
template <typename Joined, typename Fired>
ClosureHooks<Joined, Fired> hooks(Joined joined, Fired fired, SinkMode sinks, const std::vector<Id>& watched,
                                  const StampSet& watched_set) {
  return ClosureHooks<Joined, Fired>(joined, fired, sinks, watched, watched_set);
}

// Lets `run` count the nodes of an index that grew to `node_count` nodes.
void fit_closure(ClosureRun& run, std::size_t node_count);

// Empties `run` for a closure over an index of `node_count` nodes.
void start_closure(ClosureRun& run, std::size_t node_count);

// Adds attribute a to the closure unless it is there; returns what the
// joined hook returns for it (false when a was there). O(1).
template <typename Hooks>
bool join_attribute(ClosureRun& run, Id a, Hooks& h) {
  if (!run.reached.add(a)) return false;
  run.members.push_back(a);
  return h.joined(a);
}

// Fires `node`: calls the fired hook, then joins its live right side and
// the sinks the hooks ask for; returns true when a hook stopped the
// closure. O(|rhs(node)|), or the watched sinks when they are fewer.
template <typename Hooks>
bool fire_node(const DependencyIndex& index, ClosureRun& run, Id node, Hooks& h) {
  run.meter.charge(1 + index.rhs.length(node));
  if (h.fired(node)) return true;
  const Id* live_end = index.rhs.ids.data() + index.sinks_begin[node];
  for (const Id* b = index.rhs.begin(node); b != live_end; ++b) {
    if (join_attribute(run, *b, h)) return true;
  }
  const Id* sinks_end = index.rhs.end(node);
  if (live_end == sinks_end) return false;
  if (h.sinks == SinkMode::kAll) {
    for (const Id* b = live_end; b != sinks_end; ++b) {
      if (join_attribute(run, *b, h)) return true;
    }
    return false;
  }
  // Whichever is shorter decides the cost: the node's sinks or the watch list.
  const std::vector<Id>& watched = *h.watched;
  if (static_cast<std::size_t>(sinks_end - live_end) <= h.sink_scan_ratio * watched.size()) {
    for (const Id* b = live_end; b != sinks_end; ++b) {
      if (h.watched_set->contains(*b) && join_attribute(run, *b, h)) return true;
    }
    return false;
  }
  run.meter.charge(watched.size());
  for (Id w : watched) {
    if (!run.reached.contains(w) && std::binary_search(live_end, sinks_end, w) && join_attribute(run, w, h)) {
      return true;
    }
  }
  return false;
}

// Joins the attributes [begin, end) and fires the unconditional nodes;
// returns true when a hook stopped the closure.
template <typename Hooks>
bool seed_closure(const DependencyIndex& index, ClosureRun& run, const Id* begin, const Id* end, Hooks& h) {
  run.meter.charge(static_cast<std::size_t>(end - begin));
  for (const Id* a = begin; a != end; ++a) {
    if (join_attribute(run, *a, h)) return true;
  }
  for (Id node : index.unconditional) {
    if (fire_node(index, run, node, h)) return true;
  }
  if (h.scope == Scope::kKnown) return false;
  for (Id node : index.unconditional_outside_k) {
    if (fire_node(index, run, node, h)) return true;
  }
  return false;
}

// Fires the uses of every member not yet processed, until the closure is
// complete (false) or a hook stops it (true). Attributes joined from outside
// since the last call are taken up too, which is how a closure is resumed.
template <typename Hooks>
bool advance_closure(const DependencyIndex& index, ClosureRun& run, Hooks& h) {
  while (run.next < run.members.size()) {
    const Id a = run.members[run.next++];
    const bool stopped = for_each_use(index, a, h.scope, [&](Id node) {
      run.meter.charge(1);
      NodeCounters& c = run.counters;
      if (c.counting.add(node)) c.missing[node] = static_cast<Id>(index.lhs.length(node));
      return --c.missing[node] == 0 && fire_node(index, run, node, h);
    });
    if (stopped) return true;
  }
  return false;
}

// Builds the use array of every node added so far; later nodes go to the
// linked lists.
void freeze_uses(DependencyIndex& index);

}  // namespace engine

#endif  // FDPRESERVE_COUNTER_CLOSURE_H_
