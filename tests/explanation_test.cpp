// Tests of the explanations: textbook cases written out in full, and the lost
// list and the traced growth checked against a Z-growth built from the
// reference set algebra on many seeded random inputs.
#include "explanation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

AttributeSet name_set(const ParsedInput& input, const std::vector<std::uint32_t>& ids) {
  AttributeSet set;
  for (std::uint32_t id : ids) set.emplace(input.names[id]);
  return set;
}

std::string braced(const ParsedInput& input, const std::vector<std::uint32_t>& ids) {
  return "{" + written(name_set(input, ids)) + "}";
}

// Writes the lost list as one line per dependency: "index: Z missing".
std::string lost_text(const std::string& text) {
  const ParsedInput input = parse_text(text);
  std::string out;
  for (const LostExplanation& l : explain_lost(input.names.size(), input.schemas, input.lhs, input.rhs)) {
    out += std::to_string(l.index) + ": Z=" + braced(input, l.reached) + " missing=" + braced(input, l.missing) + "\n";
  }
  return out;
}

// Writes a trace as one line per step and a last line with the passes, Z and
// what is missing.
std::string trace_text(const std::string& text, std::size_t dependency, std::size_t max_steps = 1000) {
  const ParsedInput input = parse_text(text);
  const GrowthTrace trace =
      trace_growth(input.names.size(), input.schemas, input.lhs, input.rhs, dependency, max_steps);
  std::string out = "start " + braced(input, trace.start) + "\n";
  for (const GrowthStep& s : trace.steps) {
    out += "pass " + std::to_string(s.pass) + " R" + std::to_string(s.schema + 1) + ": " + braced(input, s.known) +
           "+ = " + braced(input, s.closure) + " gains " + braced(input, s.gained) + "\n";
  }
  out += (trace.truncated ? "truncated in pass " : "passes ") + std::to_string(trace.passes) +
         " Z=" + braced(input, trace.reached) + " missing=" + braced(input, trace.missing) + "\n";
  return out;
}

}  // namespace

TEST(ExplainLostTest, TextbookCases) {
  const struct {
    const char* name;
    const char* input;
    const char* lost;
  } cases[] = {
      {"lost transitive dependency", "A,B\nB,C\n\nA->C\n", "0: Z={A} missing={C}\n"},
      {"worked example keeps all", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", ""},
      {"both lost, not only the first", "A,B,C\nC,D\n\nB->C,D\nA->B\nA->D\n",
       "0: Z={B, C} missing={D}\n2: Z={A, B, C} missing={D}\n"},
      {"right side reached through two schemas", "A,B\nB,C\n\nA->B,C\nB->C\n", ""},
      {"partly reached right side", "A,B\nC,D\n\nA->B,C\n", "0: Z={A, B} missing={C}\n"},
      {"no schemas", "\nA->B\nA,B->A\n", "0: Z={A} missing={B}\n"},
      {"left side outside every schema", "A,B\n\nA,Q->B\n", "0: Z={A, Q} missing={B}\n"},
      {"empty left side lost", "A\n\n->B\n", "0: Z={} missing={B}\n"},
      {"empty name", ",A\nB\n\nA->,B\n", "0: Z={, A} missing={B}\n"},
      {"no dependencies", "A,B\n\n", ""},
      {"empty input", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(lost_text(c.input), c.lost) << c.name;
}

TEST(TraceGrowthTest, TextbookTraces) {
  const struct {
    const char* name;
    const char* input;
    std::size_t dependency;
    const char* trace;
  } cases[] = {
      {"A->C lost: Z stays {A}", "A,B\nB,C\n\nA->C\n", 0,
       "start {A}\n"
       "pass 1 R1: {A}+ = {A, C} gains {}\n"
       "passes 1 Z={A} missing={C}\n"},
      {"C->A reaches A only in the second pass", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", 2,
       "start {C}\n"
       "pass 1 R2: {C}+ = {A, B, C} gains {B}\n"
       "pass 2 R1: {B}+ = {A, B, C} gains {A}\n"
       "passes 3 Z={A, B, C} missing={}\n"},
      {"a gain reaches a later schema in the same pass", "A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nA->D\n", 3,
       "start {A}\n"
       "pass 1 R1: {A}+ = {A, B, C, D} gains {B}\n"
       "pass 1 R2: {B}+ = {B, C, D} gains {C}\n"
       "pass 1 R3: {C}+ = {C, D} gains {D}\n"
       "passes 2 Z={A, B, C, D} missing={}\n"},
      {"empty left side: every schema gets a first step", "A\nB\n\n->A\n->B\nA->C\n", 2,
       "start {A}\n"
       "pass 1 R1: {A}+ = {A, B, C} gains {}\n"
       "pass 1 R2: {}+ = {A, B, C} gains {B}\n"
       "passes 2 Z={A, B} missing={C}\n"},
      {"no schemas", "\nA->B\n", 0, "start {A}\npasses 1 Z={A} missing={B}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(trace_text(c.input, c.dependency), c.trace) << c.name;
}

TEST(TraceGrowthTest, StopsAfterMaxSteps) {
  EXPECT_EQ(trace_text("A,B\nB,C\n\nA->B\nB->C\nC->A\n", 2, 1),
            "start {C}\n"
            "pass 1 R2: {C}+ = {A, B, C} gains {B}\n"
            "truncated in pass 2 Z={B, C} missing={}\n");
}

namespace {

AttributeSet set_minus(const AttributeSet& a, const AttributeSet& b) {
  AttributeSet rest;
  for (const std::string& name : a) {
    if (!b.count(name)) rest.insert(name);
  }
  return rest;
}

}  // namespace

TEST(ExplainLostTest, AgreesWithReferenceOnRandomInputs) {
  const Shape shapes[] = {
      {3, 3, 4, 2}, {4, 4, 6, 3}, {5, 5, 8, 3}, {6, 6, 10, 4}, {8, 4, 12, 3}, {10, 8, 15, 4}, {12, 10, 20, 5},
  };
  int lost_total = 0;
  int multi_pass = 0;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    const std::string text = random_input(rng, shapes[seed % (sizeof shapes / sizeof shapes[0])]);
    const ParsedInput input = parse_text(text);
    Decomposition r;
    DependencyList f;
    to_name_sets(input, r, f);
    const std::vector<LostExplanation> lost =
        explain_lost(input.names.size(), input.schemas, input.lhs, input.rhs);
    std::size_t next_lost = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
      std::size_t passes = 0;
      const AttributeSet z = reference_reached(r, f, f[i].bal, &passes);
      const AttributeSet missing = set_minus(f[i].jobb, z);
      const std::string where = "seed " + std::to_string(seed) + ", dependency " + std::to_string(i) + ", input:\n" + text;
      if (!missing.empty()) {
        ASSERT_LT(next_lost, lost.size()) << where;
        const LostExplanation& l = lost[next_lost++];
        ASSERT_EQ(l.index, i) << where;
        EXPECT_EQ(written(name_set(input, l.reached)), written(z)) << where;
        EXPECT_EQ(written(name_set(input, l.missing)), written(missing)) << where;
        ++lost_total;
      }
      const GrowthTrace trace = trace_growth(input.names.size(), input.schemas, input.lhs, input.rhs, i, 1000);
      ASSERT_FALSE(trace.truncated) << where;
      EXPECT_EQ(written(name_set(input, trace.reached)), written(z)) << where;
      EXPECT_EQ(written(name_set(input, trace.missing)), written(missing)) << where;
      EXPECT_EQ(trace.passes, passes) << where;
      if (passes > 2) ++multi_pass;
    }
    ASSERT_EQ(next_lost, lost.size()) << "seed " << seed << ": more lost than the reference, input:\n" << text;
  }
  // Lost dependencies must be common and growths over three or more passes
  // must occur, or the check proves little.
  EXPECT_GT(lost_total, 1000);
  EXPECT_GT(multi_pass, 20);
}
