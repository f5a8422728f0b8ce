// Tests of the reusable closure: closures against the reference's lezaras on
// random inputs, with a dependency skipped or disabled, and the early stop
// of close_until.
#include "closure_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

}  // namespace

TEST(ClosureIndexTest, AgreesWithReferenceWithDependenciesLeftOut) {
  const Shape shapes[] = {{3, 2, 4, 2}, {5, 2, 8, 3}, {8, 2, 12, 3}};
  for (std::uint32_t seed = 1; seed <= 600; ++seed) {
    const auto [text, input, r, f] = random_case(seed, shapes);
    ClosureIndex index(input.names.size(), input.lhs, input.rhs);
    const std::size_t disabled = f.empty() ? ClosureIndex::kNoDependency : seed % f.size();
    if (disabled != ClosureIndex::kNoDependency) index.disable(disabled);
    for (std::size_t i = 0; i < f.size(); ++i) {
      // Closures of every left side: under F without the disabled line, and
      // without line i as well.
      DependencyList kept;
      DependencyList kept_but_i;
      for (std::size_t k = 0; k < f.size(); ++k) {
        if (k == disabled) continue;
        kept.push_back(f[k]);
        if (k != i) kept_but_i.push_back(f[k]);
      }
      const std::vector<std::uint32_t> start(input.lhs.begin(i), input.lhs.end(i));
      const std::string where = "seed " + std::to_string(seed) + ", line " + std::to_string(i) + ", input:\n" + text;
      EXPECT_EQ(written(name_set(input, index.close(start))), written(lezaras(kept, f[i].bal))) << where;
      EXPECT_EQ(written(name_set(input, index.close(start, i))), written(lezaras(kept_but_i, f[i].bal))) << where;
    }
  }
}

TEST(ClosureIndexTest, CloseUntilStopsAtTheGoal) {
  // A -> B -> C -> D -> E: the goal {B, C} is held after three joins.
  const ParsedInput input = parse_text("\nA->B\nB->C\nC->D\nD->E\n");
  ClosureIndex index(input.names.size(), input.lhs, input.rhs);
  StampSet goal(input.names.size());
  goal.add(1);
  goal.add(2);
  const std::vector<std::uint32_t> a{0};
  EXPECT_TRUE(index.close_until(a.data(), a.data() + 1, goal, 2));
  EXPECT_EQ(written(name_set(input, index.members())), "A, B, C");
  const std::uint64_t partial = index.work();
  index.close(a);
  EXPECT_EQ(written(name_set(input, index.members())), "A, B, C, D, E");
  EXPECT_GT(index.work() - partial, partial);
  // A goal partly outside the closure (A) is never held: the whole closure
  // is computed.
  goal.reset();
  goal.add(0);
  goal.add(4);  // E
  const std::vector<std::uint32_t> c{2};
  EXPECT_FALSE(index.close_until(c.data(), c.data() + 1, goal, 2));
  EXPECT_EQ(written(name_set(input, index.members())), "C, D, E");
}
