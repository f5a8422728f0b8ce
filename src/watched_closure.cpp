// The dependency index and the linear-time closure over it, each node
// watching one attribute of its left side: the closure that steps 3 and 4
// of the overview in preservation.cpp run and resume, under K or under F.
#include "watched_closure.h"


namespace engine {

Id add_node(DependencyIndex& index, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
            const std::vector<Id>& sinks, NodeKind kind) {
  const auto node = static_cast<Id>(index.size());
  index.lhs.ids.insert(index.lhs.ids.end(), lhs_begin, lhs_end);
  index.lhs.starts.push_back(static_cast<Id>(index.lhs.ids.size()));
  index.kind.push_back(kind);
  if (lhs_begin == lhs_end) {
    (kind == kOutsideK ? index.unconditional_outside_k : index.unconditional).push_back(node);
  }
  index.rhs.ids.insert(index.rhs.ids.end(), live.begin(), live.end());
  index.sinks_begin.push_back(static_cast<Id>(index.rhs.ids.size()));
  index.rhs.ids.insert(index.rhs.ids.end(), sinks.begin(), sinks.end());
  index.rhs.starts.push_back(static_cast<Id>(index.rhs.ids.size()));
  return node;
}

void fit_closure(const DependencyIndex& index, ClosureRun& run) {
  NodeWatches& w = run.watches;
  const bool under_k = w.scope == Scope::kKnown;
  if (w.first_line.size() < index.attribute_count) {
    w.first_line.resize(index.attribute_count, kNone);
    if (under_k) w.first_stored.resize(index.attribute_count, kNone);
  }
  const std::size_t node_count = index.size();
  if (w.linked >= node_count) return;
  run.meter.charge(node_count - w.linked);
  w.next.resize(node_count, kNone);
  w.at.resize(node_count, 0);
  for (auto node = static_cast<Id>(w.linked); node < node_count; ++node) {
    const Id* lhs = index.lhs.begin(node);
    const auto length = static_cast<Id>(index.lhs.length(node));
    if (length == 0) continue;  // fired by seed_closure
    if (index.kind[node] == (under_k ? kOutsideK : kStoredGroup)) continue;  // never looked at here
    // A node added while a closure runs watches an attribute that closure
    // has not reached, if it has one, so that it can still fire there.
    Id p = 0;
    while (p + 1 < length && run.reached.contains(lhs[p])) ++p;
    run.meter.charge(p);
    set_watch_position(w, node, length, p);
    Id& first = watch_list(w, index.kind[node])[lhs[p]];
    w.next[node] = first;
    first = node;
  }
  w.linked = node_count;
}

void start_closure(const DependencyIndex& index, ClosureRun& run) {
  run.reached.reset();
  fit_closure(index, run);
  run.members.clear();
  run.next = 0;
  run.started_at = run.meter.used();
  run.stored_spent = 0;
}

}  // namespace engine
