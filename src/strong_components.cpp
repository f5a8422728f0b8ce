// Strongly connected components of a graph given as adjacency lists: the
// graphs of step 4 of the overview in preservation.cpp.
#include "strong_components.h"

#include <algorithm>
#include <cstddef>

#include "per_id_lists.h"

namespace engine {

// Pearce's algorithm ("A space-efficient algorithm for finding strongly
// connected components", 2016), iteratively: one word per vertex, where
// Tarjan's keeps three. rindex[v] is 0 before v is visited, then its visit
// number lowered to the least one it reaches while v is open, then its
// component once that is done: components are numbered down from n - 1 in
// the order they are done, and the open visit numbers always stay below
// them. Done components are renumbered up from 0 at the end, so that the
// numbers run in reverse topological order, as Tarjan's do.
std::vector<Id> strong_components(const IdLists& edges) {
  const auto n = static_cast<Id>(edges.size());
  std::vector<Id> rindex(n, 0);
  std::vector<Id> stack;  // open vertices whose component is not done
  struct Call {
    Id vertex;
    Id next_edge;
    bool root;  // no edge so far led to an earlier open vertex
  };
  std::vector<Call> calls;
  Id index = 1;
  Id component = n - 1;
  for (Id start = 0; start < n; ++start) {
    if (rindex[start] != 0) continue;
    rindex[start] = index++;
    calls.push_back(Call{start, edges.starts[start], true});
    while (!calls.empty()) {
      Call& call = calls.back();
      const Id v = call.vertex;
      if (call.next_edge < edges.starts[v + 1]) {
        const Id w = edges.ids[call.next_edge++];
        if (rindex[w] == 0) {
          rindex[w] = index++;
          calls.push_back(Call{w, edges.starts[w], true});
        } else if (rindex[w] < rindex[v]) {
          rindex[v] = rindex[w];
          call.root = false;
        }
        continue;
      }
      const bool root = call.root;
      calls.pop_back();
      if (root) {
        --index;
        while (!stack.empty() && rindex[v] <= rindex[stack.back()]) {
          rindex[stack.back()] = component;
          stack.pop_back();
          --index;
        }
        rindex[v] = component--;
      } else {
        stack.push_back(v);
      }
      if (!calls.empty() && rindex[v] < rindex[calls.back().vertex]) {
        rindex[calls.back().vertex] = rindex[v];
        calls.back().root = false;
      }
    }
  }
  for (Id& c : rindex) c = n - 1 - c;
  return rindex;
}

IdLists adjacency(std::size_t vertex_count, std::vector<std::pair<Id, Id>>&& pairs) {
  IdLists edges =
      lists_by_id(vertex_count, pairs.size(), [&](std::size_t e, auto emit) { emit(pairs[e].first, pairs[e].second); });
  std::vector<std::pair<Id, Id>>().swap(pairs);
  return edges;
}

}  // namespace engine
