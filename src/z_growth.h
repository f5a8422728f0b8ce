// The growth of Z for one group: steps 3 to 6 of the overview in
// preservation.cpp.
#ifndef FDPRESERVE_Z_GROWTH_H_
#define FDPRESERVE_Z_GROWTH_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"
#include "components.h"
#include "watched_closure.h"
#include "engine_id.h"
#include "grouping.h"
#include "known_index.h"
#include "preservation.h"
#include "stamp_set.h"
#include "work_meter.h"

namespace engine {

// The growth of Z for one group.

// How far a growth goes: until the targets are reached, or to the fixpoint
// (to store it), or to the fixpoint with every sink joined (to report Z).
enum class Goal { kTargets, kFixpoint, kReport };

struct GrowthResult {
  bool reached = false;   // every target in Z
  bool complete = false;  // Z is the fixpoint closure_G(X') (live part at least)
  Id demanded = kNone;    // a group to grow first; the growth was abandoned
  bool z_grown = false;   // the scratch's Z is this growth's (not settled by words alone)
  Id first_derived = kNone;  // the first attribute on a left side that Z joined beyond X'
  Id first_node = kNone;     // the node of K that joined first_derived, if a node did
  // When Z fired the node of a stored fixpoint (Groups::fixpoints): its
  // entry, and then Z is that fixpoint and the scratch's `beside` (see
  // ZGrowth::grow_beside_fixpoint), not the scratch's Z.
  Id fixpoint = kNone;
};

// Scratch of growths, reused from group to group.
struct GrowthScratch {
  NodeWatches z_watches;
  NodeWatches c_watches;       // C pauses while closures_F(T) run
  NodeWatches f_watches;
  ClosureRun z;                // Z, a closure under K
  ClosureRun c;                // C = closure_F(X')
  ClosureRun t;                // closure_F(T) of one step, and stored closures
  StampSet in_target;          // also the watched sinks: the targets that are sinks
  StampSet candidate;          // schemas
  StampSet queued;             // schemas
  StampSet marks;              // per step: components met in T, then gains not yet reached
  StampSet ahead_of_c;         // attributes Z joined before C took them
  StampSet group_counted;      // sized on first use
  std::vector<Id> group_hits;  // per group: attributes of X' found in Z
  std::vector<Id> targets;     // of the group being grown
  std::vector<Id> gain_count;  // per candidate schema: gainable attributes not yet in Z
  std::vector<Id> watched;
  std::vector<Id> queue;
  std::vector<Id> t_list;
  std::vector<Id> gains;
  std::vector<Id> gained;
  std::vector<Id> live_gained;
  std::vector<Id> sink_gained;
  StampSet beside;                    // attributes of Z outside a stored fixpoint
  std::vector<Id> beside_members;     // in the order joined

  GrowthScratch(std::size_t attribute_count, std::size_t schema_count, WorkMeter& meter, std::uint32_t first_epoch)
      : z(attribute_count, z_watches, meter, first_epoch),
        c(attribute_count, c_watches, meter, first_epoch),
        t(attribute_count, f_watches, meter, first_epoch),
        in_target(attribute_count, first_epoch),
        candidate(schema_count, first_epoch),
        queued(schema_count, first_epoch),
        marks(attribute_count, first_epoch),
        ahead_of_c(attribute_count, first_epoch),
        group_counted(0, first_epoch),
        gain_count(schema_count, 0),
        beside(attribute_count, first_epoch) {
    z_watches.scope = Scope::kKnown;
  }
};

// What a growth reads besides its scratch.
struct GrowthInputs {
  GrowthInputs(const IdLists& schemas_in, const IdLists& by_attribute, const std::vector<char>& on_left_side_in,
               const IdLists& lhs_in, const IdLists& rhs_in, const std::vector<Id>& outside_k_lines,
               std::size_t budget_in, const EngineOptions& options_in, WorkMeter& meter_in)
      : schemas(schemas_in),
        schemas_by_attribute(by_attribute),
        on_left_side(on_left_side_in),
        lhs(lhs_in),
        rhs(rhs_in),
        outside_k(outside_k_lines),
        budget(budget_in),
        options(options_in),
        meter(meter_in) {}

  const IdLists& schemas;
  const IdLists& schemas_by_attribute;
  const std::vector<char>& on_left_side;  // attribute on some left side of F
  const IdLists& lhs;                     // the input's dependencies
  const IdLists& rhs;
  const std::vector<Id>& outside_k;  // lines neither trivial nor embedded
  std::size_t budget;                // for stored closures
  const EngineOptions& options;
  WorkMeter& meter;
};

// Returns whether every attribute of X' has its single-attribute component
// among those stamped in `components`: then closure_F(T) holds X', hence
// all of C.
bool reaches_whole_left_side(const ComponentShortcuts& shortcuts, const StampSet& components, const Id* x_begin,
                             const Id* x_end);

// What closures watch for: the sink mode and the watched sinks.
struct SinkWatch {
  SinkMode mode;
  const std::vector<Id>& watched;
  const StampSet& watched_set;
  std::size_t scan_ratio;
};

// Where the gains of a step come from: C = closure_F(X') for X' given by
// its bounds, or nothing known (then x_begin and x_end are not read).
// A step may stop once the meter has passed `stop_at`, with some gains
// missing.
struct GainsSource {
  bool within_c;
  const Id* x_begin;
  const Id* x_end;
  std::uint64_t stop_at = UINT64_MAX;
};

// Returns in `gained` the attributes of `gains` that lie in closure_F(t):
// the shortcuts of step 4 first (the one through X' only for gains within
// C), then a closure run in `run` that stops once every gain is reached (or
// once the meter passes source.stop_at).
// `marks` is scratch.
void gains_of_step(ComponentShortcuts& shortcuts, const DependencyIndex& index, const std::vector<Id>& t,
                   const std::vector<Id>& gains, const GainsSource& source, const SinkWatch& sinks,
                   ClosureRun& run, StampSet& marks, std::vector<Id>& gained);

// Returns a pending group other than g whose X' lies within Z, or kNone. A
// left-side attribute in more groups than `fanout` is not followed (it only
// loses a chance to reuse).
Id pending_group_within_z(Groups& groups, std::size_t attribute_count, std::size_t fanout, WorkMeter& meter,
                          GrowthScratch& scratch, Id g);

// Grows Z for group g by steps 3 to 6 of the overview in preservation.cpp,
// towards `goal`, with the targets of group `targets_of` (g itself, unless
// g is a waypoint). When `may_demand` and the growth fires the node of a
// pending group, it stops and names that group in `demanded`.
GrowthResult grow_z(const GrowthInputs& inputs, ComponentShortcuts& shortcuts, KnownIndex& known, Groups& groups,
                    GrowthScratch& scratch, Id g, Goal goal, bool may_demand, Id targets_of);

// Stores what group g's growth proved, within the budget: the live part of
// Z, and the group's targets when `reached` (every one lies in closure_G(X'),
// in Z or in a stored closure that settled them). It is closure_G(X') when
// the growth was complete, and part of it otherwise, which is as sound: a
// later growth can only look its targets up there. K gets a node X' with
// nothing on its right, so that a later closure under K that reaches X'
// finds it. O(|Z| log |Z| + targets).
void store_group_closure(Groups& groups, KnownIndex& known, const GrowthScratch& scratch,
                         const std::vector<char>& on_left_side, WorkMeter& meter, Id g, bool reached);

}  // namespace engine

#endif  // FDPRESERVE_Z_GROWTH_H_
