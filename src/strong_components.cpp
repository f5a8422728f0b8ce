// Strongly connected components of a graph given as adjacency lists: the
// graphs of step 4 of the overview in preservation.cpp.
#include "strong_components.h"

#include <algorithm>
#include <cstddef>

#include "per_id_lists.h"

namespace engine {

std::vector<Id> strong_components(const IdLists& edges) {
  const std::size_t n = edges.size();
  std::vector<Id> component(n, kNone);
  std::vector<Id> order(n, kNone);
  std::vector<Id> low(n, 0);
  std::vector<Id> stack;
  std::vector<std::pair<Id, Id>> calls;  // vertex, next edge position
  Id counter = 0;
  Id components = 0;
  for (Id root = 0; root < n; ++root) {
    if (order[root] != kNone) continue;
    calls.emplace_back(root, edges.starts[root]);
    order[root] = low[root] = counter++;
    stack.push_back(root);
    while (!calls.empty()) {
      auto& [v, e] = calls.back();
      if (e < edges.starts[v + 1]) {
        const Id w = edges.ids[e++];
        if (order[w] == kNone) {
          order[w] = low[w] = counter++;
          stack.push_back(w);
          calls.emplace_back(w, edges.starts[w]);
        } else if (component[w] == kNone) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      const Id done = v;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      if (low[done] == order[done]) {
        Id w;
        do {
          w = stack.back();
          stack.pop_back();
          component[w] = components;
        } while (w != done);
        ++components;
      }
    }
  }
  return component;
}

IdLists adjacency(std::size_t vertex_count, std::vector<std::pair<Id, Id>>&& pairs) {
  IdLists edges =
      lists_by_id(vertex_count, pairs.size(), [&](std::size_t e, auto emit) { emit(pairs[e].first, pairs[e].second); });
  std::vector<std::pair<Id, Id>>().swap(pairs);
  return edges;
}

}  // namespace engine
