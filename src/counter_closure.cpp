// The dependency index and the counter-based closure over it (Beeri and
// Bernstein): the closure that steps 3 and 4 of the overview in
// preservation.cpp run and resume, under K or under F.
#include "counter_closure.h"

#include "per_id_lists.h"

namespace engine {

Id add_node(DependencyIndex& index, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
            const std::vector<Id>& sinks, Scope scope) {
  const auto node = static_cast<Id>(index.size());
  index.lhs.ids.insert(index.lhs.ids.end(), lhs_begin, lhs_end);
  index.lhs.starts.push_back(static_cast<Id>(index.lhs.ids.size()));
  // Once the index is frozen, frozen_uses takes no more nodes, so the node goes on a linked list
  // for each attribute of its left side. The new entry keeps the old head as its successor and
  // then becomes the head, so later nodes are visited newest first. The scope picks the head,
  // which is what lets a closure under K skip the lines outside it.
  if (index.frozen) {
    std::vector<Id>& first = scope == Scope::kKnown ? index.first_later_use : index.first_outside_use;
    for (const Id* a = lhs_begin; a != lhs_end; ++a) {
      index.later_uses.emplace_back(node, first[*a]);
      first[*a] = static_cast<Id>(index.later_uses.size() - 1);
    }
  }
  if (lhs_begin == lhs_end) {
    (scope == Scope::kKnown ? index.unconditional : index.unconditional_outside_k).push_back(node);
  }
  index.rhs.ids.insert(index.rhs.ids.end(), live.begin(), live.end());
  // Taken between the two insertions, as an absolute position in rhs.ids: two live attributes
  // appended at position 10 put the sinks at 12.
  index.sinks_begin.push_back(static_cast<Id>(index.rhs.ids.size()));
  index.rhs.ids.insert(index.rhs.ids.end(), sinks.begin(), sinks.end());
  index.rhs.starts.push_back(static_cast<Id>(index.rhs.ids.size()));
  return node;
}

void fit_closure(ClosureRun& run, std::size_t node_count) {
  run.counters.counting.grow(node_count);
  // New slots need no starting value, since advance_closure sets a counter when `counting` first
  // takes its node.
  if (run.counters.missing.size() < node_count) run.counters.missing.resize(node_count);
}

void start_closure(ClosureRun& run, std::size_t node_count) {
  run.reached.reset();
  run.counters.counting.reset();
  fit_closure(run, node_count);
  run.members.clear();
  run.next = 0;
}

void freeze_uses(DependencyIndex& index) {
  index.frozen_uses = invert(index.lhs, index.attribute_count);
  index.first_later_use.assign(index.attribute_count, kNone);
  index.first_outside_use.assign(index.attribute_count, kNone);
  index.frozen = true;
}

}  // namespace engine
