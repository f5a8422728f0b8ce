// The dependency index and the linear-time closure over it, each node
// watching one attribute of its left side: the closure that steps 3 and 4
// of the overview in preservation.cpp run and resume, under K or under F.
#ifndef FDPRESERVE_WATCHED_CLOSURE_H_
#define FDPRESERVE_WATCHED_CLOSURE_H_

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

// Dependency indexes and the closure over them. Beeri and Bernstein's
// linear-time closure counts, per node (one left side), the left-side
// attributes not yet reached and fires the node at zero; so a closure costs
// every use of every attribute it reaches, and an attribute on the left side
// of every node costs all the nodes in every closure that reaches it. Here a
// node instead watches one attribute of its left side, as SAT solvers watch
// literals (see NodeWatches): each closure costs at most twice what counting
// would, and an attribute on many left sides is paid for once, when the
// nodes move their watches off it, as long as later closures reach it too.

// The closures find a node through the watches, not through the uses of an
// attribute (the nodes with it on their left side): only the component
// shortcuts need those, and they invert the left sides once, when they are
// built (components.h), so the index keeps no uses of its own.
struct DependencyIndex {
  std::size_t attribute_count;
  IdLists lhs;                    // per node, ascending (see watch_position)
  IdLists rhs;                    // per node: live attributes, then sinks, each ascending
  std::vector<Id> sinks_begin;    // per node: position in rhs.ids where its sinks start
  std::vector<Id> unconditional;  // nodes with an empty left side, outside K excepted
  std::vector<Id> unconditional_outside_k;
  std::vector<char> kind;         // per node: its NodeKind

  explicit DependencyIndex(std::size_t n) : attribute_count(n) {}
  std::size_t size() const { return lhs.size(); }
};

// Which closures see a node: all, or only those under F (a line outside K).
enum class Scope { kKnown, kWholeF };

// What a node is, which says which watch lists hold it: a line of K (or
// one that K learned), a line outside K, or a stored group closure X' -> {}
// (see known_index.h), which adds nothing to a closure, so that a closure
// may leave it unlooked at (see ClosureHooks::stored_allowance).
enum NodeKind : char { kInK, kOutsideK, kStoredGroup };

// Appends a node lhs -> live u sinks and returns its number.
Id add_node(DependencyIndex& index, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
            const std::vector<Id>& sinks, NodeKind kind = kInK);

// Left sides at least this long keep no watch position (it would not fit
// in a byte): they search for it.
constexpr Id kWatchPositionLimit = 256;

// Which left-side attribute each node watches, for the closures that share
// it: a node is looked at only when the attribute it watches joins, and then
// it either moves its watch to an attribute not yet reached or fires. The
// watches stay where they are from one closure to the next (any attribute of
// a left side is a valid watch when a closure starts), so an attribute on
// many left sides, once passed, is not paid for again: where counters touch
// every use of every attribute a closure reaches, each closure here touches
// a node once per watch it moves or fires, and scans each left side at most
// twice round. Closures that are never resumed once complete may share one.
struct NodeWatches {
  // The closures that share these watches: under K, which look at stored
  // group closures and never at lines outside K, or under F, the reverse.
  // Only the nodes they look at are put into lists.
  // Closures under F look at every line alike, so those of K and those
  // outside K share one list per attribute; the stored group closures have
  // lists of their own, which a closure under K may leave half walked.
  Scope scope = Scope::kWholeF;
  std::vector<Id> first_line;     // attribute -> first line (of K, or any under F) that watches it, or kNone
  std::vector<Id> first_stored;   // attribute -> the same for stored group closures (under K)
  std::vector<Id> next;           // node -> the next node that watches the same attribute
  // node -> position in its left side of the attribute it watches, for left
  // sides shorter than position_limit (at most kWatchPositionLimit); longer
  // ones search for it (see watch_position). A byte per node, where a full
  // position would cost as much memory as the links.
  std::vector<std::uint8_t> at;
  Id position_limit = kWatchPositionLimit;
  std::size_t linked = 0;         // nodes [0, linked) are in the lists
};

// State of one closure: what it reached, in order, and its watches.
// A closure stopped early by its hooks is not resumed.
struct ClosureRun {
  StampSet reached;  // attributes
  NodeWatches& watches;
  WorkMeter& meter;         // charged one unit per node looked at, per left-side id and per right-side id scanned
  std::vector<Id> members;  // in the order reached
  std::size_t next = 0;     // members before this have had their watchers looked at
  std::uint64_t started_at = 0;     // the meter when the closure started
  std::uint64_t stored_spent = 0;   // units spent on stored group closures since

  ClosureRun(std::size_t attribute_count, NodeWatches& w, WorkMeter& m, std::uint32_t first_epoch)
      : reached(attribute_count, first_epoch), watches(w), meter(m) {}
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
  // Closures under K look at stored group closures while what they spent
  // on them is at most the rest of the meter's work since they started plus
  // this; past it they leave them be (see stored_allowance_left).
  std::uint64_t stored_allowance = 0;
};

// Returns the hooks of a closure that calls `joined` and `fired` and joins
// the sinks `sinks` says (the watched ones are `watched`, held by
// `watched_set`), for closures under F.
template <typename Joined, typename Fired>
ClosureHooks<Joined, Fired> hooks(Joined joined, Fired fired, SinkMode sinks, const std::vector<Id>& watched,
                                  const StampSet& watched_set) {
  return ClosureHooks<Joined, Fired>(joined, fired, sinks, watched, watched_set);
}

// Puts the nodes added to `index` since the last call into the watch lists
// of `run`. O(nodes added + the left-side ids scanned for one not reached).
void fit_closure(const DependencyIndex& index, ClosureRun& run);

// Empties `run` for a closure over `index`.
void start_closure(const DependencyIndex& index, ClosureRun& run);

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
  const Id* live_end = index.rhs.ids.data() + index.sinks_begin[node];
  run.meter.charge(1 + static_cast<std::size_t>(live_end - index.rhs.begin(node)));
  if (h.fired(node)) return true;
  for (const Id* b = index.rhs.begin(node); b != live_end; ++b) {
    if (join_attribute(run, *b, h)) return true;
  }
  const Id* sinks_end = index.rhs.end(node);
  if (live_end == sinks_end) return false;
  if (h.sinks == SinkMode::kAll) {
    run.meter.charge(static_cast<std::size_t>(sinks_end - live_end));
    for (const Id* b = live_end; b != sinks_end; ++b) {
      if (join_attribute(run, *b, h)) return true;
    }
    return false;
  }
  // Whichever is shorter decides the cost: the node's sinks or the watch list.
  const std::vector<Id>& watched = *h.watched;
  if (static_cast<std::size_t>(sinks_end - live_end) <= h.sink_scan_ratio * watched.size()) {
    run.meter.charge(static_cast<std::size_t>(sinks_end - live_end));
    for (const Id* b = live_end; b != sinks_end; ++b) {
      if (h.watched_set->contains(*b) && join_attribute(run, *b, h)) return true;
    }
    return false;
  }
  run.meter.charge(watched.size() * search_units(static_cast<std::size_t>(sinks_end - live_end)));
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

// Returns the watch lists that hold nodes of kind `kind`.
inline std::vector<Id>& watch_list(NodeWatches& w, char kind) {
  return kind == kStoredGroup ? w.first_stored : w.first_line;
}

// Returns the position in its left side of `watched`, the attribute `node`
// watches: stored for short left sides, else found by a binary search
// (every left side is ascending). O(1), or O(log length) past the limit.
inline Id watch_position(const NodeWatches& w, Id node, const Id* lhs, Id length, Id watched, WorkMeter& meter) {
  if (length < w.position_limit) return w.at[node];
  meter.charge(search_units(length));
  return static_cast<Id>(std::lower_bound(lhs, lhs + length, watched) - lhs);
}

// Records that `node` watches position p of its left side.
inline void set_watch_position(NodeWatches& w, Id node, Id length, Id p) {
  if (length < w.position_limit) w.at[node] = static_cast<std::uint8_t>(p);
}

// Looks at the nodes in the watch list that starts at `first` (those
// watching `watched`, a member just taken up): each moves its watch to a
// left-side attribute not yet reached, going round from the one after its
// watch, or, when there is none, stays and fires. Returns true when a hook
// stopped the closure; the list is whole at every point, so stopping leaves
// it sound. Once the meter reaches `pause_at`, it leaves the rest of the
// list be.
template <typename Hooks>
bool look_at_watchers(const DependencyIndex& index, ClosureRun& run, Id watched, Id* first, Hooks& h,
                      std::uint64_t pause_at = UINT64_MAX) {
  NodeWatches& w = run.watches;
  for (Id* link = first; *link != kNone && run.meter.used() < pause_at;) {
    const Id node = *link;
    const Id* lhs = index.lhs.begin(node);
    const auto length = static_cast<Id>(index.lhs.length(node));
    Id unreached = kNone;
    const Id at = watch_position(w, node, lhs, length, watched, run.meter);
    Id p = at;
    for (Id step = 1; step < length; ++step) {
      if (++p == length) p = 0;
      if (!run.reached.contains(lhs[p])) {
        unreached = p;
        break;
      }
    }
    run.meter.charge(1 + (unreached == kNone ? length : unreached > at ? unreached - at : length + unreached - at));
    if (unreached == kNone) {
      link = &w.next[node];
      if (fire_node(index, run, node, h)) return true;
      continue;
    }
    *link = w.next[node];
    set_watch_position(w, node, length, unreached);
    Id& moved_to = watch_list(w, index.kind[node])[lhs[unreached]];
    w.next[node] = moved_to;
    moved_to = node;
  }
  return false;
}

// Returns how many more units a closure under K may spend on stored group
// closures: what it spent on them stays within what the rest of its work
// (and whatever else the meter counted since it started) cost, plus the
// hooks' allowance. A stored closure only lets a growth stop early, so
// leaving one be is always sound; and once a closure reaches the left sides
// of thousands of them (as on few attributes, where every growth reaches
// nearly all of them), looking at all would cost each growth as much as
// the number of groups settled before it.
template <typename Hooks>
std::uint64_t stored_allowance_left(const ClosureRun& run, const Hooks& h) {
  const std::uint64_t rest = run.meter.used() - run.started_at - run.stored_spent;
  return run.stored_spent < rest + h.stored_allowance ? rest + h.stored_allowance - run.stored_spent : 0;
}

// Looks at the watchers of member `a`, which the closure takes up; returns
// true when a hook stopped the closure. Under F, the lines outside K are in
// the same lists; under K, the stored group closures follow, within the
// allowance.
template <typename Hooks>
bool take_up_member(const DependencyIndex& index, ClosureRun& run, Id a, Hooks& h) {
  if (look_at_watchers(index, run, a, &run.watches.first_line[a], h)) return true;
  if (h.scope == Scope::kWholeF) return false;
  if (run.watches.first_stored.empty() || run.watches.first_stored[a] == kNone) return false;
  const std::uint64_t left = stored_allowance_left(run, h);
  if (left == 0) return false;
  const std::uint64_t before = run.meter.used();
  const bool stopped = look_at_watchers(index, run, a, &run.watches.first_stored[a], h, before + left);
  run.stored_spent += run.meter.used() - before;
  return stopped;
}

// Takes up every member not yet taken up, until the closure is complete
// (false) or a hook stops it (true). Attributes joined from outside since
// the last call are taken up too, which is how a closure is resumed.
template <typename Hooks>
bool advance_closure(const DependencyIndex& index, ClosureRun& run, Hooks& h) {
  while (run.next < run.members.size()) {
    if (take_up_member(index, run, run.members[run.next++], h)) return true;
  }
  return false;
}

// Advances a closure whose hooks never stop it, as advance_closure does,
// but pauses between two members once it has charged `units`; returns
// whether the closure is complete. A paused closure resumes by the next call.
template <typename Hooks>
bool advance_closure_within(const DependencyIndex& index, ClosureRun& run, Hooks& h, std::uint64_t units) {
  const std::uint64_t pause_at = run.meter.used() + units;
  while (run.next < run.members.size()) {
    if (run.meter.used() >= pause_at) return false;
    take_up_member(index, run, run.members[run.next++], h);
  }
  return true;
}

}  // namespace engine

#endif  // FDPRESERVE_WATCHED_CLOSURE_H_
