// Tests of the reference closure and preservation test on textbook cases.
#include "analysis.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_util.h"

namespace {

// The braces a test row writes become the dependencies of the list; `deps({})` gives an empty one.
DependencyList deps(std::initializer_list<fugg> list) { return DependencyList(list); }

}  // namespace

// With B -> C listed before A -> B and the start {A}, a first pass over the list joins only B, so
// C appears only if the list is gone through again. The last two rows keep {""} apart from {}: the
// first sets off the dependency and gives ", B", the second does not.
TEST(LezarasTest, ClosureTable) {
  const struct {
    const char* name;
    DependencyList f;
    AttributeSet x;
    const char* expected;
  } cases[] = {
      {"chain applied in one pass", deps({{{"A"}, {"B"}}, {{"B"}, {"C"}}}), {"A", "B"}, "A, B, C"},
      {"useless dependency then useful one", deps({{{"A"}, {"A"}}, {{"A"}, {"B"}}}), {"A"}, "A, B"},
      {"needs a second pass", deps({{{"B"}, {"C"}}, {{"A"}, {"B"}}}), {"A"}, "A, B, C"},
      {"no dependencies", deps({}), {"A", "Q"}, "A, Q"},
      {"empty start", deps({{{"A"}, {"B"}}}), {}, ""},
      {"empty left side applies to anything", deps({{{}, {"B"}}, {{"B"}, {"C"}}}), {}, "B, C"},
      {"empty name on the left", deps({{{""}, {"B"}}}), {""}, ", B"},
      {"empty name is not the empty set", deps({{{""}, {"B"}}}), {}, ""},
  };
  for (const auto& c : cases) {
    const DependencyList before = c.f;
    EXPECT_EQ(written(lezaras(c.f, c.x)), c.expected) << c.name;
    EXPECT_EQ(c.f.size(), before.size()) << c.name;
  }
}

// The verdicts themselves are checked for both engines in
// preservation_test.cpp; here only what megoriz writes.
TEST(MegorizTest, WritesLineEndAndVerdict) {
  // C -> A in the first row fits in no schema but is preserved, since C -> B holds within {B, C}
  // and B -> A within {A, B}.
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"A,B\nB,C\n\nA->B\nB->C\nC->A\n", "\r\nfuggosegorzo"},
      {"A,B\nB,C\n\nA->C\n", "\r\nnem fuggosegorzo"},
      {"", "\r\nfuggosegorzo"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so that no row sees the schemas of the one before.
    Decomposition r;
    DependencyList f;
    parse_sets(c.input, r, f);
    std::ostringstream out;
    megoriz(r, f, out);
    EXPECT_EQ(out.str(), c.output) << c.input;
  }
}
