// Tests of the strongly connected components against reachability.
#include "strong_components.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <utility>
#include <vector>

namespace {

using engine::Id;

// Returns, for every vertex, the vertices it reaches (itself included), by a
// search from each one.
std::vector<std::vector<char>> reachability(const IdLists& edges) {
  const std::size_t n = edges.size();
  std::vector<std::vector<char>> reaches(n, std::vector<char>(n, 0));
  for (std::size_t s = 0; s < n; ++s) {
    std::vector<Id> todo{static_cast<Id>(s)};
    reaches[s][s] = 1;
    while (!todo.empty()) {
      const Id v = todo.back();
      todo.pop_back();
      for (const Id* w = edges.begin(v); w != edges.end(v); ++w) {
        if (!reaches[s][*w]) {
          reaches[s][*w] = 1;
          todo.push_back(*w);
        }
      }
    }
  }
  return reaches;
}

// Graphs from a chain (one component per vertex, deep) to dense ones (few
// components), with self-loops and repeated edges.
TEST(StrongComponentsTest, AgreeWithReachabilityAndRunInReverseTopologicalOrder) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const std::size_t n = 1 + rng() % 40;
    const std::size_t m = rng() % (3 * n + 1);
    std::vector<std::pair<Id, Id>> pairs;
    if (round % 10 == 0) {
      for (Id v = 0; v + 1 < n; ++v) pairs.emplace_back(v, v + 1);  // a path: n components
    }
    for (std::size_t k = 0; k < m; ++k) pairs.emplace_back(static_cast<Id>(rng() % n), static_cast<Id>(rng() % n));
    const IdLists edges = engine::adjacency(n, std::move(pairs));
    const std::vector<Id> component = engine::strong_components(edges);
    const std::vector<std::vector<char>> reaches = reachability(edges);
    ASSERT_EQ(component.size(), n);
    for (std::size_t v = 0; v < n; ++v) {
      ASSERT_LT(component[v], n);
      for (std::size_t w = 0; w < n; ++w) {
        EXPECT_EQ(component[v] == component[w], reaches[v][w] && reaches[w][v]) << round << ": " << v << ", " << w;
      }
      for (const Id* w = edges.begin(v); w != edges.end(v); ++w) {
        EXPECT_LE(component[*w], component[v]) << round << ": edge " << v << " -> " << *w;
      }
    }
  }
}

}  // namespace
