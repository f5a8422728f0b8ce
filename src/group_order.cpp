// The order in which the groups are settled (see group_order.h).
#include "group_order.h"

#include <algorithm>

#include "per_id_lists.h"
#include "strong_components.h"

namespace engine {

std::vector<Id> settling_order(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs,
                               const IdLists& group_keys, WorkMeter& meter) {
  const std::size_t groups = group_keys.size();
  if (groups < 2) return std::vector<Id>(groups, 0);
  meter.charge(2 * (attribute_count + lhs.size() + lhs.ids.size() + rhs.ids.size()) + 2 * groups +
               group_keys.ids.size());
  // One vertex per line between its two sides keeps the graph linear in the
  // input, where edges a -> b would be |X| |Y| per line.
  const std::size_t vertices = attribute_count + lhs.size();
  const IdLists edges = lists_by_id(vertices, lhs.size() + rhs.size(), [&](std::size_t item, auto emit) {
    if (item < lhs.size()) {
      const auto line = static_cast<Id>(attribute_count + item);
      for (const Id* a = lhs.begin(item); a != lhs.end(item); ++a) emit(*a, line);
    } else {
      const std::size_t i = item - lhs.size();
      const auto line = static_cast<Id>(attribute_count + i);
      for (const Id* b = rhs.begin(i); b != rhs.end(i); ++b) emit(line, *b);
    }
  });
  // The components are numbered in reverse topological order:
  // an edge between two components leads to the lower number.
  const std::vector<Id> component = strong_components(edges);
  std::vector<Id> rank(groups, 0);
  for (Id g = 0; g < groups; ++g) {
    for (const Id* a = group_keys.begin(g); a != group_keys.end(g); ++a) rank[g] = std::max(rank[g], component[*a]);
  }
  // A counting sort by rank: stable, and linear.
  return lists_by_id(vertices, groups, [&](std::size_t g, auto emit) { emit(rank[g], static_cast<Id>(g)); }).ids;
}

}  // namespace engine
