// Tests of the graph of left sides that the component shortcuts are built on.
#include "components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using engine::Id;

std::vector<Id> range_ids(Id first, Id last) {
  std::vector<Id> ids;
  for (Id a = first; a < last; ++a) ids.push_back(a);
  return ids;
}

void add(engine::DependencyIndex& index, const std::vector<Id>& lhs, const std::vector<Id>& rhs) {
  engine::add_node(index, lhs.data(), lhs.data() + lhs.size(), rhs, {});
}

std::vector<Id> targets(const IdLists& edges, Id node) {
  std::vector<Id> out(edges.begin(node), edges.end(node));
  std::sort(out.begin(), out.end());
  return out;
}

// Left sides too long for a byte count their hits apart. Attributes 0..299
// are W, 300 is b, 301 is c. Nodes: W -> b, b -> W, and W u {c} -> b, which
// neither of the others reaches (nothing gives c). An edge to W needs 300
// hits, past what a byte holds; an edge to W u {c} would appear if the hits
// one source left behind were counted again by the next.
TEST(LeftSideEdgesTest, LeftSidesLongerThanAByteCountTheirHitsExactly) {
  const Id b = 300;
  const Id c = 301;
  engine::DependencyIndex index(302);
  const std::vector<Id> wide = range_ids(0, 300);
  std::vector<Id> wide_and_c = wide;
  wide_and_c.push_back(c);
  add(index, wide, {b});        // node 0
  add(index, {b}, wide);        // node 1
  add(index, wide_and_c, {b});  // node 2
  const std::vector<Id> first_with_lhs{0, 1, 2};
  WorkMeter meter;

  const IdLists edges = engine::left_side_edges(index, first_with_lhs, 64, meter);

  ASSERT_EQ(edges.size(), 3u);
  EXPECT_EQ(targets(edges, 0), std::vector<Id>({1}));
  EXPECT_EQ(targets(edges, 1), std::vector<Id>({0}));
  EXPECT_EQ(targets(edges, 2), std::vector<Id>({0, 1}));
}

}  // namespace
