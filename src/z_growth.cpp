// The growth of Z for one group: steps 3 to 6 of the overview in
// preservation.cpp.
#include "z_growth.h"

#include <algorithm>

#include "per_id_lists.h"
#include "word_closure.h"

namespace engine {

bool reaches_whole_left_side(const ComponentShortcuts& shortcuts, const StampSet& components, const Id* x_begin,
                             const Id* x_end) {
  for (const Id* a = x_begin; a != x_end; ++a) {
    if (!components.contains(shortcuts.attribute_rep[*a])) return false;
  }
  return true;
}

void gains_of_step(ComponentShortcuts& shortcuts, const DependencyIndex& index, const std::vector<Id>& t,
                   const std::vector<Id>& gains, const GainsSource& source, const SinkWatch& sinks,
                   ClosureRun& run, StampSet& marks, std::vector<Id>& gained) {
  gained.clear();
  marks.reset();
  const std::size_t x_length = source.within_c ? static_cast<std::size_t>(source.x_end - source.x_begin) : 0;
  run.meter.charge(2 * t.size() + gains.size() + x_length);
  const bool with_components = components_ready(shortcuts, index, run.meter);
  if (with_components && source.within_c) {
    for (Id a : t) marks.add(shortcuts.attribute_rep[a]);
    if (reaches_whole_left_side(shortcuts, marks, source.x_begin, source.x_end)) {
      gained = gains;  // every gainable attribute lies in C, and C <= closure_F(T)
      return;
    }
  }
  std::size_t unreached = 0;
  marks.reset();  // now: the gains not yet reached
  const Id node = with_components ? find_set(shortcuts.table, index.lhs, t.data(), t.data() + t.size()) : kNone;
  const Id memo = node == kNone ? kNoMemo : component_closure(shortcuts, index, run, node);
  for (Id g : gains) {
    if (memo != kNoMemo && std::binary_search(shortcuts.memos.begin(memo), shortcuts.memos.end(memo), g)) {
      gained.push_back(g);  // T is a left side of F whose component's closure holds g
    } else {
      marks.add(g);
      ++unreached;
    }
  }
  if (unreached == 0) return;
  auto h = hooks([&](Id a) { return (marks.contains(a) && --unreached == 0) || run.meter.used() > source.stop_at; },
                 [](Id) { return false; }, sinks.mode,
                 sinks.watched, sinks.watched_set);
  h.sink_scan_ratio = sinks.scan_ratio;
  const std::uint64_t before = run.meter.used();
  start_closure(index, run);
  if (!seed_closure(index, run, t.data(), t.data() + t.size(), h)) advance_closure(index, run, h);
  if (!with_components) shortcuts.step_work += run.meter.used() - before;
  for (Id g : gains) {
    if (marks.contains(g) && run.reached.contains(g)) gained.push_back(g);
  }
}

Id pending_group_within_z(Groups& groups, std::size_t attribute_count, std::size_t fanout, WorkMeter& meter,
                          GrowthScratch& scratch, Id g) {
  if (groups.empty_key != kNone && groups.empty_key != g && groups.state[groups.empty_key] == GroupState::kPending) {
    return groups.empty_key;
  }
  if (!groups.have_uses) {
    meter.charge(attribute_count + groups.grouping.keys.ids.size() + groups.grouping.keys.size());
    groups.uses = invert(groups.grouping.keys, attribute_count);
    groups.have_uses = true;
    scratch.group_counted.grow(groups.grouping.keys.size());
    scratch.group_hits.resize(groups.grouping.keys.size());
  }
  scratch.group_counted.reset();
  for (Id a : scratch.z.members) {
    meter.charge(1);
    if (groups.uses.length(a) > fanout) continue;
    for (const Id* h = groups.uses.begin(a); h != groups.uses.end(a); ++h) {
      meter.charge(1);
      if (*h == g || groups.state[*h] != GroupState::kPending) continue;
      if (scratch.group_counted.add(*h)) scratch.group_hits[*h] = 0;
      if (++scratch.group_hits[*h] == groups.grouping.keys.length(*h)) return *h;
    }
  }
  return kNone;
}

namespace {

// The growth of Z for one group, towards one goal: the state the steps share
// is held in members, and each step is a method. Made and run once per call
// of grow_z; it owns nothing but flags and counts.
class ZGrowth {
 public:
  ZGrowth(const GrowthInputs& inputs, ComponentShortcuts& shortcuts, KnownIndex& known, Groups& groups,
          GrowthScratch& scratch, Id g, Goal goal, bool may_demand, Id targets_of)
      : inputs_(inputs),
        shortcuts_(shortcuts),
        known_(known),
        groups_(groups),
        scratch_(scratch),
        g_(g),
        targets_of_(targets_of),
        may_demand_(may_demand),
        stop_at_targets_(goal == Goal::kTargets),
        sinks_(goal == Goal::kReport ? SinkMode::kAll : SinkMode::kWatched),
        x_begin_(groups.grouping.keys.begin(g)),
        x_end_(groups.grouping.keys.end(g)) {}

  // Runs the growth: steps 3 to 6 of the overview in preservation.cpp.
  GrowthResult run() {
    GrowthResult result = grow();
    if (now_.out_of_credit) {
      // Going on beside a stored fixpoint cost more than its credit: the
      // growth starts again and joins that fixpoint's members one by one.
      now_ = Attempt{};
      take_fixpoints_ = false;
      result = grow();
    }
    result.first_derived = now_.first_derived;
    result.first_node = now_.first_node;
    return result;
  }

 private:
  GrowthResult grow();
  bool collect_targets();
  bool targets_in_memo(Id memo);
  bool joined(Id a);
  bool fired(Id node);
  GrowthResult stopped(GrowthResult result);
  GrowthResult grow_beside_fixpoint(GrowthResult result);
  bool past_fixpoint_credit(std::uint64_t stop_at);
  bool add_beside(Id a);
  bool in_fixpoint(Id a) const;
  auto c_hooks() const;
  void add_lines_outside_k();
  void start_c();
  bool advance_c(std::uint64_t units);
  void take_up_c();
  void split_schema(Id j);
  template <typename Hooks>
  bool visit_schema(Id j, Hooks& z_hooks);

  const GrowthInputs& inputs_;
  ComponentShortcuts& shortcuts_;  // built by the first growth that K does not settle
  KnownIndex& known_;              // K, which learns every step's T -> gained within its budget
  Groups& groups_;                 // the groups, their states and stored closures
  GrowthScratch& scratch_;         // Z, C, closure_F(T) and the schema queue
  const Id g_;                     // the group grown
  const Id targets_of_;            // the group whose targets it grows towards
  const bool may_demand_;          // may stop to name a pending group to grow first
  const bool stop_at_targets_;     // the goal is the targets, not the fixpoint
  const SinkMode sinks_;           // which sinks closures join
  const Id* const x_begin_;        // X' of the group
  const Id* const x_end_;
  // What one attempt at the growth has found; the attempt that starts
  // again without fixpoints starts from a fresh one.
  struct Attempt {
    std::size_t missing = 0;        // targets not yet in Z
    bool counting_schemas = false;  // gain_count is live: Z's gains update it
    bool found_in_memo = false;     // a stored closure of a group within Z holds the targets
    std::size_t c_taken = 0;        // members of C whose schemas are queued
    std::size_t queue_next = 0;     // the next schema of the queue to visit
    Id first_derived = kNone;       // the first attribute on a left side joined beyond X'
    Id first_node = kNone;          // the node that joined it
    Id last_fired = kNone;          // the node whose right side Z is joining, if any
    Id fixpoint = kNone;            // a stored fixpoint Z reached, which it then takes whole
    bool out_of_credit = false;     // going on beside a fixpoint cost more than its credit
  };
  Attempt now_;
  bool take_fixpoints_ = true;  // Z takes a stored fixpoint whole when it reaches one
};

// Collects the targets: Y \ X over the group's lines, the sinks among them
// watched. Returns whether one is in no schema, so never gained.
bool ZGrowth::collect_targets() {
  GrowthScratch& s = scratch_;
  s.in_target.reset();
  s.watched.clear();
  s.targets.clear();
  bool hopeless = false;
  const Grouping& grouping = groups_.grouping;
  inputs_.meter.charge(1 + grouping.keys.length(g_));
  for (const Id* i = grouping.lines.begin(targets_of_); i != grouping.lines.end(targets_of_); ++i) {
    inputs_.meter.charge(1 + inputs_.rhs.length(*i));
    for (const Id* b = inputs_.rhs.begin(*i); b != inputs_.rhs.end(*i); ++b) {
      if (std::binary_search(inputs_.lhs.begin(*i), inputs_.lhs.end(*i), *b) || !s.in_target.add(*b)) continue;
      s.targets.push_back(*b);
      if (!inputs_.on_left_side[*b]) s.watched.push_back(*b);
      if (inputs_.schemas_by_attribute.length(*b) == 0) hopeless = true;
    }
  }
  now_.missing = s.targets.size();
  return hopeless;
}

// Returns whether the remaining targets all lie in a stored closure_G of a
// group whose left side Z holds: then they lie in closure_G(X') too.
bool ZGrowth::targets_in_memo(Id memo) {
  inputs_.meter.charge(scratch_.targets.size());
  for (Id t : scratch_.targets) {
    if (!scratch_.z.reached.contains(t) && !std::binary_search(groups_.memos.begin(memo), groups_.memos.end(memo), t)) {
      return false;
    }
  }
  return true;
}

// Z's hook for an attribute joined: counts targets and, once schemas are
// counted, requeues the schemas whose T grew. Returns whether to stop.
bool ZGrowth::joined(Id a) {
  if (scratch_.in_target.contains(a)) --now_.missing;
  if (now_.first_derived == kNone && inputs_.on_left_side[a] && !std::binary_search(x_begin_, x_end_, a)) {
    now_.first_derived = a;
    now_.first_node = now_.last_fired;
  }
  if (now_.counting_schemas && !scratch_.c.reached.contains(a)) {
    // C has not taken a yet: its schemas are looked at again when it does.
    scratch_.ahead_of_c.add(a);
  } else if (now_.counting_schemas) {
    // a was gainable: its schemas have one gainable attribute fewer, and
    // those that still have some look again, since their T grew.
    const IdLists& by_attribute = inputs_.schemas_by_attribute;
    inputs_.meter.charge(by_attribute.length(a));
    for (const Id* j = by_attribute.begin(a); j != by_attribute.end(a); ++j) {
      if (--scratch_.gain_count[*j] > 0 && scratch_.queued.add(*j)) scratch_.queue.push_back(*j);
    }
  }
  return stop_at_targets_ && now_.missing == 0;
}

// Z's hook for a node fired: a stored group closure may settle the targets,
// and a stored fixpoint is taken whole (grow_beside_fixpoint).
bool ZGrowth::fired(Id node) {
  now_.last_fired = node;
  const Id h = group_of_node(known_, node);
  if (h == kNone || h == g_) return false;
  if (h < groups_.fixpoint_of_group.size() && groups_.fixpoint_of_group[h] != kNone) {
    const Id f = groups_.fixpoint_of_group[h];
    if (!take_fixpoints_ || groups_.fixpoint_score[f] <= -2) return false;
    now_.fixpoint = f;
    return true;
  }
  if (!stop_at_targets_) return false;
  return now_.found_in_memo = targets_in_memo(groups_.memo[h]);
}

// Returns the hooks of C: it never stops, and joins the sinks Z would.
auto ZGrowth::c_hooks() const {
  auto h = hooks([](Id) { return false; }, [](Id) { return false; }, sinks_, scratch_.watched, scratch_.in_target);
  h.sink_scan_ratio = inputs_.options.sink_scan_ratio;
  return h;
}

// Adds the lines outside K to the index, with the shortcuts, once per test:
// closures under F need them.
void ZGrowth::add_lines_outside_k() {
  if (shortcuts_.built) return;
  build_shortcuts(shortcuts_, known_, inputs_.lhs, inputs_.rhs, inputs_.outside_k, inputs_.on_left_side,
                  inputs_.budget, inputs_.options.edge_fanout, inputs_.options.hash_key, inputs_.meter,
                  inputs_.options.first_epoch, inputs_.options.components_after);
  fit_closure(known_.index, scratch_.z);
}

// Starts C = closure_F(X') in scratch_.c, building the shortcuts first.
void ZGrowth::start_c() {
  add_lines_outside_k();
  GrowthScratch& s = scratch_;
  s.candidate.reset();
  s.queued.reset();
  s.ahead_of_c.reset();
  s.queue.clear();
  start_closure(known_.index, s.c);
  auto h = c_hooks();
  seed_closure(known_.index, s.c, x_begin_, x_end_, h);
}

// Advances C by about `units`; returns whether it is complete.
bool ZGrowth::advance_c(std::uint64_t units) {
  auto h = c_hooks();
  return advance_closure_within(known_.index, scratch_.c, h, units);
}

// Queues the schemas that hold an attribute C took since the last call.
// A schema counts its attributes of C \ Z, and looks (again) since its
// gains grew; an attribute that Z joined before C took it queues again the
// schemas that still have gains, since their T grew then.
void ZGrowth::take_up_c() {
  GrowthScratch& s = scratch_;
  const IdLists& by_attribute = inputs_.schemas_by_attribute;
  inputs_.meter.charge(s.c.members.size() - now_.c_taken);
  for (; now_.c_taken < s.c.members.size(); ++now_.c_taken) {
    const Id a = s.c.members[now_.c_taken];
    if (s.z.reached.contains(a)) {
      if (!s.ahead_of_c.contains(a)) continue;
      inputs_.meter.charge(by_attribute.length(a));
      for (const Id* j = by_attribute.begin(a); j != by_attribute.end(a); ++j) {
        if (s.candidate.contains(*j) && s.gain_count[*j] > 0 && s.queued.add(*j)) s.queue.push_back(*j);
      }
      continue;
    }
    inputs_.meter.charge(by_attribute.length(a));
    for (const Id* j = by_attribute.begin(a); j != by_attribute.end(a); ++j) {
      if (s.candidate.add(*j)) s.gain_count[*j] = 0;
      ++s.gain_count[*j];
      if (s.queued.add(*j)) s.queue.push_back(*j);
    }
  }
  now_.counting_schemas = true;
}

// Puts into t_list T = Z & Rj less its sinks (a sink in T adds only itself)
// and into gains C & Rj \ Z, both ascending. It scans the schema, or, when
// Z and C together are much shorter (wide_schema_ratio), looks each of their
// members up in the attribute's list of schemas: so a wide schema that many
// small growths visit costs each of them its Z and C, not its width.
void ZGrowth::split_schema(Id j) {
  GrowthScratch& s = scratch_;
  s.t_list.clear();
  s.gains.clear();
  const std::size_t width = inputs_.schemas.length(j);
  if (inputs_.options.wide_schema_ratio * (s.z.members.size() + s.c.members.size()) >= width) {
    inputs_.meter.charge(width);
    for (const Id* a = inputs_.schemas.begin(j); a != inputs_.schemas.end(j); ++a) {
      if (s.z.reached.contains(*a)) {
        if (inputs_.on_left_side[*a]) s.t_list.push_back(*a);
      } else if (s.c.reached.contains(*a)) {
        s.gains.push_back(*a);
      }
    }
    return;
  }
  const IdLists& by_attribute = inputs_.schemas_by_attribute;
  auto holds = [&](Id a) {
    inputs_.meter.charge(1 + search_units(by_attribute.length(a)));
    return std::binary_search(by_attribute.begin(a), by_attribute.end(a), j);
  };
  for (Id a : s.z.members) {
    if (inputs_.on_left_side[a] && holds(a)) s.t_list.push_back(a);
  }
  for (Id a : s.c.members) {
    if (!s.z.reached.contains(a) && holds(a)) s.gains.push_back(a);
  }
  inputs_.meter.charge(2 * (s.t_list.size() + s.gains.size()));
  std::sort(s.t_list.begin(), s.t_list.end());
  std::sort(s.gains.begin(), s.gains.end());
}

// One step: T = Z & Rj gains what closure_F(T) reaches in Rj, K learns
// T -> gained within its budget, and Z resumes. Returns whether Z's hooks
// stopped the growth.
template <typename Hooks>
bool ZGrowth::visit_schema(Id j, Hooks& z_hooks) {
  GrowthScratch& s = scratch_;
  split_schema(j);
  gains_of_step(shortcuts_, known_.index, s.t_list, s.gains, GainsSource{true, x_begin_, x_end_},
                SinkWatch{sinks_, s.watched, s.in_target, inputs_.options.sink_scan_ratio}, s.t, s.marks, s.gained);
  if (s.gained.empty()) return false;
  // T -> gained lies in the projection of F onto schema j, so in G, even
  // when the closure behind it stopped early: every attribute in `gained`
  // was reached by closure_F(T) (or lies in the closure of T's component,
  // or in C when T reaches all of X'), and all of them are in schema j.
  inputs_.meter.charge(s.t_list.size() + 2 * s.gained.size());
  s.live_gained.clear();
  s.sink_gained.clear();
  for (Id a : s.gained) (inputs_.on_left_side[a] ? s.live_gained : s.sink_gained).push_back(a);
  if (known_.learned_ids + s.t_list.size() + s.gained.size() <= known_.learn_budget) {
    known_.learned_ids += s.t_list.size() + s.gained.size();
    add_known_node(known_, s.t_list.data(), s.t_list.data() + s.t_list.size(), s.live_gained, s.sink_gained);
    // The new node's left side is already in Z: it is applied right here,
    // and it watches an attribute this run has taken up, so it never fires here.
    fit_closure(known_.index, s.z);
  }
  now_.last_fired = kNone;  // what follows joins through no node
  for (Id a : s.gained) {
    if (join_attribute(s.z, a, z_hooks)) return true;
  }
  return advance_closure(known_.index, s.z, z_hooks);
}

GrowthResult ZGrowth::grow() {
  GrowthResult result;
  const bool hopeless = collect_targets();
  if (stop_at_targets_ && hopeless) return result;
  auto h = hooks([this](Id a) { return joined(a); }, [this](Id node) { return fired(node); }, sinks_, scratch_.watched,
                 scratch_.in_target);
  h.scope = Scope::kKnown;
  h.sink_scan_ratio = inputs_.options.sink_scan_ratio;
  h.stored_allowance = inputs_.options.stored_allowance;

  // Step 3: Z = closure_K(X'), first by words where K has them.
  if (stop_at_targets_ && settled_by_words(known_.words, x_begin_, x_end_, scratch_.targets)) {
    result.reached = true;
    return result;
  }
  start_closure(known_.index, scratch_.z);
  result.z_grown = true;
  if (seed_closure(known_.index, scratch_.z, x_begin_, x_end_, h) || advance_closure(known_.index, scratch_.z, h)) {
    return stopped(result);
  }
  // K did not settle the group, and the costly part would start here: when
  // Z holds the left side of a pending group, that group is grown and stored
  // first (its closure is part of this one), and this growth starts again.
  // Looked for no earlier, so that groups K settles never pay for it.
  if (may_demand_) {
    result.demanded = pending_group_within_z(groups_, inputs_.on_left_side.size(), inputs_.options.group_fanout,
                                             inputs_.meter, scratch_, g_);
    if (result.demanded != kNone) return result;
  }

  // C = closure_F(X'), in slices: each slice's new members queue their
  // schemas, and the schemas are visited (gaining only what C holds so far,
  // all of which lies in closure_F(X')) before the next slice. Slices double,
  // so C costs at most about twice what the growth needed of it; once C is
  // complete, a target outside it is never gained, and once the queue is
  // empty too, Z is the fixpoint.
  start_c();
  std::uint64_t slice = std::max<std::uint64_t>(1, inputs_.options.c_first_slice);
  for (bool c_complete = false; !c_complete; slice *= 2) {
    c_complete = advance_c(slice);
    if (c_complete && stop_at_targets_) {
      for (Id t : scratch_.targets) {
        if (!scratch_.c.reached.contains(t)) return result;
      }
    }
    take_up_c();
    for (; now_.queue_next < scratch_.queue.size(); ++now_.queue_next) {
      const Id j = scratch_.queue[now_.queue_next];
      scratch_.queued.remove(j);
      inputs_.meter.charge(1);
      if (scratch_.gain_count[j] == 0) continue;
      if (visit_schema(j, h)) return stopped(result);
    }
  }
  result.reached = now_.missing == 0;
  result.complete = true;
  return result;
}

// Z's hooks stopped the growth: at its targets (in Z or in a stored
// closure), or at the node of a stored fixpoint.
GrowthResult ZGrowth::stopped(GrowthResult result) {
  if (now_.fixpoint != kNone) return grow_beside_fixpoint(result);
  result.reached = now_.missing == 0 || now_.found_in_memo;
  return result;
}

// Returns whether `a` lies in the stored fixpoint W that Z reached.
bool ZGrowth::in_fixpoint(Id a) const {
  const Id* w_begin = groups_.fixpoints.begin(now_.fixpoint);
  const Id* w_end = groups_.fixpoints.end(now_.fixpoint);
  inputs_.meter.charge(search_units(static_cast<std::size_t>(w_end - w_begin)));
  return std::binary_search(w_begin, w_end, a);
}

// Adds `a` to the part of Z beside W, unless it is in either already, and
// queues its schemas. Returns whether it was a target not yet reached.
bool ZGrowth::add_beside(Id a) {
  GrowthScratch& s = scratch_;
  if (s.beside.contains(a) || in_fixpoint(a)) return false;
  s.beside.add(a);
  s.beside_members.push_back(a);
  const IdLists& by_attribute = inputs_.schemas_by_attribute;
  inputs_.meter.charge(1 + by_attribute.length(a));
  for (const Id* j = by_attribute.begin(a); j != by_attribute.end(a); ++j) {
    if (s.queued.add(*j)) s.queue.push_back(*j);
  }
  return s.in_target.contains(a);
}

// Z fired the node S -> {} of a stored fixpoint W = closure_G(S), every
// sink in it: S lies in Z, so closure_G(X') holds W, and Z goes on as W
// plus what it held beside W. W is closed under the steps, so a schema gains
// only when it holds an attribute beside W (its T then differs from its
// part of W): those schemas are visited, with T = Rj & Z gaining what
// closure_F(T) reaches in Rj, again each time the part beside W grows
// within them, until none gains. W is looked up, never copied: a growth
// that enters a long chain through a stored fixpoint pays for what it adds
// beside it, not for the chain. But its steps find their gains without C
// (closure_F(X') is what walking the chain would cost), so they may run
// whole closures under F: past its credit, fixpoint_credit units per member
// of W (and 32 more), it gives up (past_fixpoint_credit), and the growth starts
// again without fixpoints.
// Returns whether going on beside the fixpoint has spent its credit (the
// meter is past `stop_at`); if so, the fixpoint scores one failure and the
// growth is marked to start again without fixpoints.
bool ZGrowth::past_fixpoint_credit(std::uint64_t stop_at) {
  if (inputs_.meter.used() <= stop_at) return false;
  --groups_.fixpoint_score[now_.fixpoint];
  now_.out_of_credit = true;
  return true;
}

GrowthResult ZGrowth::grow_beside_fixpoint(GrowthResult result) {
  GrowthScratch& s = scratch_;
  const std::size_t width = groups_.fixpoints.length(now_.fixpoint);
  const std::uint64_t stop_at = inputs_.meter.used() + inputs_.options.fixpoint_credit * (width + 32);
  s.beside.reset();
  s.beside_members.clear();
  s.queued.reset();
  s.queue.clear();
  // X' first: Z may have stopped before it held the whole of X'.
  inputs_.meter.charge(static_cast<std::size_t>(x_end_ - x_begin_) + s.z.members.size() + s.targets.size());
  for (const Id* a = x_begin_; a != x_end_; ++a) add_beside(*a);
  for (Id a : s.z.members) add_beside(a);
  now_.missing = 0;
  for (Id t : s.targets) {
    if (!s.beside.contains(t) && !in_fixpoint(t)) ++now_.missing;
  }
  add_lines_outside_k();
  const SinkWatch all_sinks{SinkMode::kAll, s.watched, s.in_target, inputs_.options.sink_scan_ratio};
  for (std::size_t next = 0; next < s.queue.size() && !(stop_at_targets_ && now_.missing == 0); ++next) {
    if (past_fixpoint_credit(stop_at)) return result;
    const Id j = s.queue[next];
    s.queued.remove(j);
    s.t_list.clear();
    s.gains.clear();
    inputs_.meter.charge(1 + inputs_.schemas.length(j));
    for (const Id* a = inputs_.schemas.begin(j); a != inputs_.schemas.end(j); ++a) {
      if (s.beside.contains(*a) || in_fixpoint(*a)) {
        if (inputs_.on_left_side[*a]) s.t_list.push_back(*a);
      } else {
        s.gains.push_back(*a);
      }
    }
    if (s.gains.empty()) continue;
    gains_of_step(shortcuts_, known_.index, s.t_list, s.gains, GainsSource{false, nullptr, nullptr, stop_at},
                  all_sinks, s.t, s.marks, s.gained);
    for (Id a : s.gained) {
      if (add_beside(a)) --now_.missing;
    }
  }
  if (past_fixpoint_credit(stop_at)) return result;  // the last step may have stopped short of its gains
  ++groups_.fixpoint_score[now_.fixpoint];
  result.reached = now_.missing == 0;
  result.complete = !stop_at_targets_ || now_.missing != 0;
  result.z_grown = false;
  result.fixpoint = now_.fixpoint;
  return result;
}

}  // namespace

GrowthResult grow_z(const GrowthInputs& inputs, ComponentShortcuts& shortcuts, KnownIndex& known, Groups& groups,
                    GrowthScratch& scratch, Id g, Goal goal, bool may_demand, Id targets_of) {
  return ZGrowth(inputs, shortcuts, known, groups, scratch, g, goal, may_demand, targets_of).run();
}

void store_group_closure(Groups& groups, KnownIndex& known, const GrowthScratch& scratch,
                         const std::vector<char>& on_left_side, WorkMeter& meter, Id g, bool reached) {
  meter.charge(2 * (scratch.z.members.size() + scratch.targets.size()) + groups.grouping.keys.length(g));
  std::vector<Id> sorted;
  for (Id a : scratch.z.members) {
    if (on_left_side[a]) sorted.push_back(a);
  }
  if (reached) {
    // Targets in Z that are sinks were left out above; the others are
    // doubles, removed below.
    sorted.insert(sorted.end(), scratch.targets.begin(), scratch.targets.end());
  }
  if (groups.memos.ids.size() + sorted.size() > groups.memo_budget) return;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  groups.memos.ids.insert(groups.memos.ids.end(), sorted.begin(), sorted.end());
  groups.memos.starts.push_back(static_cast<Id>(groups.memos.ids.size()));
  groups.memo[g] = static_cast<Id>(groups.memos.size() - 1);
  const std::vector<Id> nothing;
  const Id node = add_node(known.index, groups.grouping.keys.begin(g), groups.grouping.keys.end(g), nothing, nothing,
                           kStoredGroup);
  known.stored_groups.emplace_back(node, g);
  // In words the node carries the closure itself: X' -> closure_G(X') is in
  // the closure of G, and a mask costs no more than an empty right side.
  if (known.words.on) {
    add_word_node(known.words, groups.grouping.keys.begin(g), groups.grouping.keys.end(g), sorted.data(),
                  sorted.data() + sorted.size());
  }
}

}  // namespace engine
