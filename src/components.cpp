// The component shortcuts of step 4 of the overview in preservation.cpp:
// single-attribute components and the graph of left sides, with the lines
// outside K added to the index when a growth first needs closure_F.
#include "components.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "grouping.h"
#include "per_id_lists.h"
#include "stamp_set.h"
#include "strong_components.h"

namespace engine {

std::vector<Id> attribute_components(const DependencyIndex& index) {
  std::vector<std::pair<Id, Id>> pairs;
  for (Id node = 0; node < index.size(); ++node) {
    if (index.lhs.length(node) != 1) continue;
    const Id a = *index.lhs.begin(node);
    const Id* live_end = index.rhs.ids.data() + index.sinks_begin[node];
    for (const Id* b = index.rhs.begin(node); b != live_end; ++b) pairs.emplace_back(a, *b);
  }
  return strong_components(adjacency(index.attribute_count, std::move(pairs)));
}

IdLists left_side_edges(const DependencyIndex& index, const std::vector<Id>& first_with_lhs, std::size_t fanout,
                        WorkMeter& meter) {
  // The uses of each attribute among the first nodes of their left sides.
  meter.charge(2 * index.attribute_count + 3 * index.size() + 2 * index.lhs.ids.size());
  const IdLists uses = invert(index.lhs, index.attribute_count, [&](std::size_t node) {
    return first_with_lhs[node] == node;
  });
  std::vector<Id> next_same(index.size(), kNone);  // the other nodes with a first node's left side
  for (Id node = 0; node < index.size(); ++node) {
    const Id first = first_with_lhs[node];
    if (first == node) continue;
    next_same[node] = next_same[first];
    next_same[first] = node;
  }
  // Per source, the attributes visited and the left-side attributes of each
  // node hit so far, both zero again once the source is done. A byte each:
  // the components are built late, once the index has grown with learned
  // lines and stored groups, and this scratch can set the peak memory of the
  // whole check. A node with a left side too long for a byte counts in
  // `long_hits` instead.
  constexpr std::size_t kByteCount = 255;
  std::vector<std::uint8_t> seen(index.attribute_count, 0);
  std::vector<Id> seen_list;
  std::vector<std::uint8_t> hits(index.size(), 0);
  std::unordered_map<Id, std::size_t> long_hits;
  std::vector<Id> hit;  // the nodes with hits from this source
  const auto count_hit = [&](Id q) {  // returns the hits of q so far
    const std::size_t length = index.lhs.length(q);
    if (length >= kByteCount) {
      const std::size_t count = ++long_hits[q];
      if (count == 1) hit.push_back(q);
      return count;
    }
    if (hits[q]++ == 0) hit.push_back(q);
    return static_cast<std::size_t>(hits[q]);
  };
  // Edges come out grouped by their source, so they go straight into the
  // lists, with no list of pairs to sort by source.
  IdLists edges;
  edges.starts.reserve(index.size() + 1);
  for (Id p = 0; p < index.size(); ++p) {
    if (first_with_lhs[p] == p) {
      auto visit = [&](Id a) {
        meter.charge(1);
        if (seen[a] != 0 || uses.length(a) > fanout) return;
        seen[a] = 1;
        seen_list.push_back(a);
        meter.charge(uses.length(a));
        for (const Id* q = uses.begin(a); q != uses.end(a); ++q) {
          if (count_hit(*q) == index.lhs.length(*q) && *q != p) edges.ids.push_back(*q);
        }
      };
      for (const Id* a = index.lhs.begin(p); a != index.lhs.end(p); ++a) visit(*a);
      for (Id same = p; same != kNone; same = next_same[same]) {
        const Id* live_end = index.rhs.ids.data() + index.sinks_begin[same];
        for (const Id* b = index.rhs.begin(same); b != live_end; ++b) visit(*b);
      }
      for (Id q : hit) hits[q] = 0;
      hit.clear();
      long_hits.clear();
      for (Id a : seen_list) seen[a] = 0;
      seen_list.clear();
    }
    edges.starts.push_back(static_cast<Id>(edges.ids.size()));
  }
  return edges;
}

std::vector<Id> node_components(const DependencyIndex& index, const std::vector<Id>& first_with_lhs,
                                std::size_t fanout, WorkMeter& meter) {
  bool shared = false;
  for (Id node = 0; node < index.size() && !shared; ++node) shared = first_with_lhs[node] != node;
  std::vector<Id> component;
  {
    IdLists edges = left_side_edges(index, first_with_lhs, fanout, meter);
    meter.charge(edges.ids.size() + edges.size());
    if (edges.ids.empty() && !shared) return {};
    component = strong_components(edges);
  }
  meter.charge(index.size());
  for (Id node = 0; node < index.size(); ++node) component[node] = component[first_with_lhs[node]];
  return component;
}

void build_shortcuts(ComponentShortcuts& shortcuts, KnownIndex& known, const IdLists& lhs, const IdLists& rhs,
                     const std::vector<Id>& others, const std::vector<char>& on_left_side, std::size_t budget,
                     std::size_t edge_fanout, std::uint64_t key, WorkMeter& meter, std::uint32_t first_epoch,
                     std::uint64_t components_after) {
  shortcuts.built = true;
  shortcuts.table.key = key;
  meter.charge(known.index.attribute_count + known.index.size() + known.index.lhs.ids.size() +
               known.index.rhs.ids.size());
  {
    Grouping by_lhs;
    by_lhs.table.key = shortcuts.table.key;
    by_lhs.group_of.assign(lhs.size(), kNone);
    for (Id i : others) by_lhs.group_of[i] = find_or_add_set(by_lhs.table, by_lhs.keys, lhs.begin(i), lhs.end(i));
    list_lines_by_group(by_lhs);
    StampSet seen(known.index.attribute_count, first_epoch);
    std::vector<Id> live_part;
    std::vector<Id> sink_part;
    DependencyIndex& index = known.index;
    const std::size_t nodes = index.size() + by_lhs.keys.size();
    // Exact reservations: growing by doubling would leave up to half unused.
    index.lhs.ids.reserve(index.lhs.ids.size() + by_lhs.keys.ids.size());
    index.lhs.starts.reserve(nodes + 1);
    index.rhs.starts.reserve(nodes + 1);
    index.sinks_begin.reserve(nodes);

    for (std::size_t g = 0; g < by_lhs.keys.size(); ++g) {
      meter.charge(1 + by_lhs.keys.length(g) + by_lhs.lines.length(g));
      merged_right_side(by_lhs, g, rhs, on_left_side, seen, live_part, sink_part);
      for (const Id* i = by_lhs.lines.begin(g); i != by_lhs.lines.end(g); ++i) meter.charge(rhs.length(*i));
      add_node(index, by_lhs.keys.begin(g), by_lhs.keys.end(g), live_part, sink_part, kOutsideK);
    }
  }
  const DependencyIndex& index = known.index;
  shortcuts.memo_budget = budget;
  shortcuts.edge_fanout = edge_fanout;
  shortcuts.first_epoch = first_epoch;
  // The build charges 6 to 8 times the index's size (measured on the
  // benchmark shapes: the graph of left sides, two tables of left sides and
  // two component passes). Compared with that size alone, the components
  // were built when the steps had cost a seventh of building them, and on
  // inputs where they save nothing (wideschema, hub 1) the build took about
  // a third of the engine's time.
  constexpr std::uint64_t kBuildUnitsPerIndexId = 8;
  shortcuts.components_cost =
      components_after * kBuildUnitsPerIndexId *
      (index.attribute_count + index.size() + index.lhs.ids.size() + index.rhs.ids.size());
  components_ready(shortcuts, index, meter);
}

bool components_ready(ComponentShortcuts& shortcuts, const DependencyIndex& index, WorkMeter& meter) {
  if (shortcuts.components_built) return true;
  if (shortcuts.step_work < shortcuts.components_cost) return false;
  shortcuts.components_built = true;
  meter.charge(index.attribute_count + index.size() + index.lhs.ids.size());
  shortcuts.node_count = index.size();
  meter.charge(2 * (index.size() + index.lhs.ids.size()));
  {
    std::vector<Id> first_with_lhs(index.size());
    for (Id node = 0; node < index.size(); ++node) {
      first_with_lhs[node] = add_existing_set(shortcuts.table, index.lhs, node);
    }
    shortcuts.node_component = node_components(index, first_with_lhs, shortcuts.edge_fanout, meter);
    keep_shared_components(shortcuts, index, first_with_lhs, meter);
  }
  // After the graph of left sides, whose scratch is gone by now.
  shortcuts.attribute_rep = attribute_components(index);
  return true;
}

void keep_shared_components(ComponentShortcuts& shortcuts, const DependencyIndex& index,
                            const std::vector<Id>& first_with_lhs, WorkMeter& meter) {
  std::vector<Id>& component = shortcuts.node_component;
  Id shared = 0;
  {
    std::vector<Id> renumbered(component.size(), 0);  // component -> its size, then its new number
    for (Id c : component) ++renumbered[c];
    for (Id& r : renumbered) r = r < 2 ? kNone : shared++;
    for (Id& c : component) c = renumbered[c];
  }
  shortcuts.table = IdSetTable{{}, 0, shortcuts.table.key};
  if (shared == 0) {
    std::vector<Id>().swap(component);  // no shared closures: nothing to look up
    return;
  }
  shortcuts.component_memo.assign(shared, kNone);
  meter.charge(3 * component.size() + 2 * index.lhs.ids.size());
  for (Id node = 0; node < component.size(); ++node) {
    if (component[node] != kNone && first_with_lhs[node] == node) add_existing_set(shortcuts.table, index.lhs, node);
  }
}

Id component_closure(ComponentShortcuts& shortcuts, const DependencyIndex& index, ClosureRun& run, Id node) {
  if (node >= shortcuts.node_count || shortcuts.node_component.empty()) return kNoMemo;
  const Id c = shortcuts.node_component[node];
  if (c == kNone) return kNoMemo;
  if (shortcuts.component_memo[c] != kNone) return shortcuts.component_memo[c];
  const std::vector<Id> no_watch;
  const StampSet no_watch_set;
  auto h = hooks([](Id) { return false; }, [](Id) { return false; }, SinkMode::kWatched, no_watch, no_watch_set);
  start_closure(index, run);
  seed_closure(index, run, index.lhs.begin(node), index.lhs.end(node), h);
  advance_closure(index, run, h);
  if (shortcuts.memos.ids.size() + run.members.size() > shortcuts.memo_budget)
    return shortcuts.component_memo[c] = kNoMemo;
  run.meter.charge(2 * run.members.size());
  std::vector<Id> sorted = run.members;
  std::sort(sorted.begin(), sorted.end());
  shortcuts.memos.ids.insert(shortcuts.memos.ids.end(), sorted.begin(), sorted.end());
  shortcuts.memos.starts.push_back(static_cast<Id>(shortcuts.memos.ids.size()));
  return shortcuts.component_memo[c] = static_cast<Id>(shortcuts.memos.size() - 1);
}

}  // namespace engine
