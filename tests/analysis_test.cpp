// Tests of the reference closure and preservation test on textbook cases.
#include "analysis.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_util.h"

namespace {

DependencyList deps(std::initializer_list<fugg> list) { return DependencyList(list); }

}  // namespace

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

TEST(MegorizTest, VerdictTable) {
  const struct {
    const char* name;
    const char* input;
    bool preserved;
  } cases[] = {
      {"worked example, found in a second pass", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", true},
      {"lost transitive dependency", "A,B\nB,C\n\nA->C\n", false},
      {"first dependency lost", "A,B,C\nC,D\n\nB->C,D\nA->B\n", false},
      {"no dependencies", "A,B\n\n", true},
      {"no schemas, trivial dependency", "\nA,B->A\n", true},
      {"no schemas, real dependency", "\nA->B\n", false},
      {"empty right side", "A\n\nB->\n", true},
      {"one schema holds everything", "A,B,C\n\nA->B\nA,B->C\n", true},
      {"B lies in no schema", ",\n\n,->B\n->B\n", false},
      {"attribute in no schema on the left", "A,B\n\nA->B\nA,Q->B\n", true},
      {"left side needs an attribute in no schema", "A,B\n\nA,Q->B\n", false},
  };
  for (const auto& c : cases) {
    Decomposition r;
    DependencyList f;
    parse_sets(c.input, r, f);
    EXPECT_EQ(preserves_reference(r, f), c.preserved) << c.name;
    std::ostringstream out;
    megoriz(r, f, out);
    EXPECT_EQ(out.str(), c.preserved ? "\r\nfuggosegorzo" : "\r\nnem fuggosegorzo") << c.name;
  }
}
