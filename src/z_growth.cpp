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
                   const std::vector<Id>& gains, const Id* x_begin, const Id* x_end, const SinkWatch& sinks,
                   ClosureRun& run, StampSet& marks, std::vector<Id>& gained) {
  gained.clear();
  marks.reset();
  run.meter.charge(2 * t.size() + gains.size() + static_cast<std::size_t>(x_end - x_begin));
  for (Id a : t) marks.add(shortcuts.attribute_rep[a]);
  if (reaches_whole_left_side(shortcuts, marks, x_begin, x_end)) {
    gained = gains;  // every gainable attribute lies in C, and C <= closure_F(T)
    return;
  }
  std::size_t unreached = 0;
  marks.reset();  // now: the gains not yet reached
  const Id node = find_set(shortcuts.table, index.lhs, t.data(), t.data() + t.size());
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
  auto h = hooks([&](Id a) { return marks.contains(a) && --unreached == 0; }, [](Id) { return false; }, sinks.mode,
                 sinks.watched, sinks.watched_set);
  h.sink_scan_ratio = sinks.scan_ratio;
  start_closure(run, index.size());
  if (!seed_closure(index, run, t.data(), t.data() + t.size(), h)) advance_closure(index, run, h);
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

GrowthResult grow_z(const GrowthInputs& inputs, ComponentShortcuts& shortcuts, KnownIndex& known, Groups& groups,
                    GrowthScratch& scratch, Id g, Goal goal, bool may_demand) {
  const Id* x_begin = groups.grouping.keys.begin(g);
  const Id* x_end = groups.grouping.keys.end(g);
  const SinkMode sinks = goal == Goal::kReport ? SinkMode::kAll : SinkMode::kWatched;
  GrowthResult result;

  // Targets: Y \ X over the group's lines; one in no schema is never gained.
  scratch.in_target.reset();
  scratch.watched.clear();
  scratch.targets.clear();
  bool hopeless = false;
  inputs.meter.charge(1 + groups.grouping.keys.length(g));
  for (const Id* i = groups.grouping.lines.begin(g); i != groups.grouping.lines.end(g); ++i) {
    inputs.meter.charge(1 + inputs.rhs.length(*i));
    for (const Id* b = inputs.rhs.begin(*i); b != inputs.rhs.end(*i); ++b) {
      if (std::binary_search(inputs.lhs.begin(*i), inputs.lhs.end(*i), *b) || !scratch.in_target.add(*b)) continue;
      scratch.targets.push_back(*b);
      if (!inputs.on_left_side[*b]) scratch.watched.push_back(*b);
      if (inputs.schemas_by_attribute.length(*b) == 0) hopeless = true;
    }
  }
  std::size_t missing = scratch.targets.size();
  const bool stop_at_targets = goal == Goal::kTargets;
  if (stop_at_targets && hopeless) return result;

  // Whether the remaining targets all lie in a stored closure_G of a group
  // whose left side Z holds: then they lie in closure_G(X') too.
  auto targets_in_memo = [&](Id memo) {
    inputs.meter.charge(scratch.targets.size());
    for (Id t : scratch.targets) {
      if (!scratch.z.reached.contains(t) && !std::binary_search(groups.memos.begin(memo), groups.memos.end(memo), t)) {
        return false;
      }
    }
    return true;
  };
  bool counting_schemas = false;
  bool found_in_memo = false;
  auto joined = [&](Id a) {
    if (scratch.in_target.contains(a)) --missing;
    if (counting_schemas && scratch.c.reached.contains(a)) {
      // a was gainable: its schemas have one gainable attribute fewer, and
      // those that still have some look again, since their T grew.
      inputs.meter.charge(inputs.schemas_by_attribute.length(a));
      for (const Id* j = inputs.schemas_by_attribute.begin(a); j != inputs.schemas_by_attribute.end(a); ++j) {
        if (--scratch.gain_count[*j] > 0 && scratch.queued.add(*j)) scratch.queue.push_back(*j);
      }
    }
    return stop_at_targets && missing == 0;
  };
  auto fired = [&](Id node) {
    const Id h = group_of_node(known, node);
    if (h == kNone || h == g || !stop_at_targets) return false;
    return found_in_memo = targets_in_memo(groups.memo[h]);
  };
  auto h = hooks(joined, fired, sinks, scratch.watched, scratch.in_target);
  h.scope = Scope::kKnown;
  h.sink_scan_ratio = inputs.options.sink_scan_ratio;

  // Step 3: Z = closure_K(X'), first by words where K has them.
  if (stop_at_targets && settled_by_words(known.words, x_begin, x_end, scratch.targets)) {
    result.reached = true;
    return result;
  }
  start_closure(scratch.z, known.index.size());
  if (seed_closure(known.index, scratch.z, x_begin, x_end, h) || advance_closure(known.index, scratch.z, h)) {
    result.reached = missing == 0 || found_in_memo;
    return result;
  }
  // K did not settle the group, and the costly part would start here: when
  // Z holds the left side of a pending group, that group is grown and stored
  // first (its closure is part of this one), and this growth starts again.
  // Looked for no earlier, so that groups K settles never pay for it.
  if (may_demand) {
    result.demanded = pending_group_within_z(groups, inputs.on_left_side.size(), inputs.options.group_fanout,
                                             inputs.meter, scratch, g);
    if (result.demanded != kNone) return result;
  }

  // C = closure_F(X'); a target outside it is never gained.
  if (!shortcuts.built) {
    build_shortcuts(shortcuts, known, inputs.lhs, inputs.rhs, inputs.outside_k, inputs.on_left_side, inputs.budget,
                    inputs.options.edge_fanout, inputs.options.hash_key, inputs.meter, inputs.options.first_epoch);
    fit_closure(scratch.z, known.index.size());
  }
  const DependencyIndex& index = known.index;
  {
    auto no_stop = hooks([](Id) { return false; }, [](Id) { return false; }, sinks, scratch.watched, scratch.in_target);
    no_stop.sink_scan_ratio = inputs.options.sink_scan_ratio;
    start_closure(scratch.c, index.size());
    seed_closure(index, scratch.c, x_begin, x_end, no_stop);
    advance_closure(index, scratch.c, no_stop);
  }
  if (stop_at_targets) {
    for (Id t : scratch.targets) {
      if (!scratch.c.reached.contains(t)) return result;
    }
  }

  // The schemas that hold an attribute of C \ Z, with how many.
  scratch.candidate.reset();
  scratch.queued.reset();
  scratch.queue.clear();
  inputs.meter.charge(scratch.c.members.size());
  for (Id a : scratch.c.members) {
    if (scratch.z.reached.contains(a)) continue;
    inputs.meter.charge(inputs.schemas_by_attribute.length(a));
    for (const Id* j = inputs.schemas_by_attribute.begin(a); j != inputs.schemas_by_attribute.end(a); ++j) {
      if (scratch.candidate.add(*j)) {
        scratch.gain_count[*j] = 0;
        scratch.queued.add(*j);
        scratch.queue.push_back(*j);
      }
      ++scratch.gain_count[*j];
    }
  }
  counting_schemas = true;

  for (std::size_t q = 0; q < scratch.queue.size(); ++q) {
    const Id j = scratch.queue[q];
    scratch.queued.remove(j);
    inputs.meter.charge(1);
    if (scratch.gain_count[j] == 0) continue;
    inputs.meter.charge(inputs.schemas.length(j));
    scratch.t_list.clear();
    scratch.gains.clear();
    for (const Id* a = inputs.schemas.begin(j); a != inputs.schemas.end(j); ++a) {
      if (scratch.z.reached.contains(*a)) {
        if (inputs.on_left_side[*a]) scratch.t_list.push_back(*a);  // a sink in T adds only itself
      } else if (scratch.c.reached.contains(*a)) {
        scratch.gains.push_back(*a);
      }
    }
    gains_of_step(shortcuts, index, scratch.t_list, scratch.gains, x_begin, x_end,
                  SinkWatch{sinks, scratch.watched, scratch.in_target, inputs.options.sink_scan_ratio}, scratch.t,
                  scratch.marks, scratch.gained);
    if (scratch.gained.empty()) continue;
    // T -> gained lies in the projection of F onto schema j, so in G, even
    // when the closure behind it stopped early: every attribute in `gained`
    // was reached by closure_F(T) (or lies in the closure of T's component,
    // or in C when T reaches all of X'), and all of them are in schema j.
    inputs.meter.charge(scratch.t_list.size() + 2 * scratch.gained.size());
    scratch.live_gained.clear();
    scratch.sink_gained.clear();
    for (Id a : scratch.gained) (inputs.on_left_side[a] ? scratch.live_gained : scratch.sink_gained).push_back(a);
    if (known.learned_ids + scratch.t_list.size() + scratch.gained.size() <= known.learn_budget) {
      known.learned_ids += scratch.t_list.size() + scratch.gained.size();
      add_known_node(known, scratch.t_list.data(), scratch.t_list.data() + scratch.t_list.size(), scratch.live_gained,
                     scratch.sink_gained);
      // The new node's left side is already in Z: it is applied right here,
      // and its counter in this run never fires.
      fit_closure(scratch.z, known.index.size());
    }
    for (Id a : scratch.gained) {
      if (join_attribute(scratch.z, a, h)) {
        result.reached = true;
        return result;
      }
    }
    if (advance_closure(known.index, scratch.z, h)) {
      result.reached = missing == 0 || found_in_memo;
      return result;
    }
  }
  result.reached = missing == 0;
  result.complete = true;
  return result;
}

void store_group_closure(Groups& groups, KnownIndex& known, const GrowthScratch& scratch,
                         const std::vector<char>& on_left_side, WorkMeter& meter, Id g) {
  meter.charge(2 * scratch.z.members.size() + groups.grouping.keys.length(g));
  std::vector<Id> sorted;
  for (Id a : scratch.z.members) {
    if (on_left_side[a]) sorted.push_back(a);
  }
  if (groups.memos.ids.size() + sorted.size() > groups.memo_budget) return;
  std::sort(sorted.begin(), sorted.end());
  groups.memos.ids.insert(groups.memos.ids.end(), sorted.begin(), sorted.end());
  groups.memos.starts.push_back(static_cast<Id>(groups.memos.ids.size()));
  groups.memo[g] = static_cast<Id>(groups.memos.size() - 1);
  const std::vector<Id> nothing;
  const Id node = add_node(known.index, groups.grouping.keys.begin(g), groups.grouping.keys.end(g), nothing, nothing);
  known.stored_groups.emplace_back(node, g);
  // In words the node carries the closure itself: X' -> closure_G(X') is in
  // the closure of G, and a mask costs no more than an empty right side.
  if (known.words.on) {
    known.words.nodes.push_back(WordNode{attribute_mask(groups.grouping.keys.begin(g), groups.grouping.keys.end(g)),
                                         attribute_mask(sorted.data(), sorted.data() + sorted.size())});
  }
}

}  // namespace engine
