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
#include "plain_growth.h"
#include "preservation.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

std::string braced(const ParsedInput& input, const std::vector<std::uint32_t>& ids) {
  return "{" + written(name_set(input, ids)) + "}";
}

// Writes the lost list as one line per dependency: "index: Z missing".
std::string lost_text(const std::string& text) {
  const ParsedInput input = parse_text(text);
  std::string out;
  for (const LostExplanation& l : explain_lost(input.names.size(), input.schemas, input.lhs, input.rhs)) {
    out += std::to_string(l.index) + ": Z=" + braced(input, reached_of(*l.reached_part, input.lhs, l.index)) + " missing=" + braced(input, l.missing) + "\n";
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

namespace {

// Groups that enter one chain through left sides of their own, each losing
// T: E_j -> A0 (schema {E_j, A0}) into A0 -> A1 -> ... (schemas {A_i, A_i+1}),
// or, with `pairs`, E_j -> A0,B0 ({E_j, A0, B0}) into A_i,B_i -> A_i+1,B_i+1
// ({A_i, B_i, A_i+1, B_i+1}), where no attribute alone leads anywhere.
std::string entries_into_chain(int links, int entries, bool pairs = false) {
  const auto a = [](int i) { return "A" + std::to_string(i); };
  const auto b = [](int i) { return ",B" + std::to_string(i); };
  std::string text;
  for (int i = 0; i < links; ++i) text += a(i) + (pairs ? b(i) : "") + "," + a(i + 1) + (pairs ? b(i + 1) : "") + "\n";
  for (int j = 0; j < entries; ++j) text += "E" + std::to_string(j) + ",A0" + (pairs ? b(0) : "") + "\n";
  text += "T,U\n\n";
  for (int i = 0; i < links; ++i) text += a(i) + (pairs ? b(i) : "") + "->" + a(i + 1) + (pairs ? b(i + 1) : "") + "\n";
  for (int j = 0; j < entries; ++j) {
    text += "E" + std::to_string(j) + "->A0" + (pairs ? b(0) : "") + "\nE" + std::to_string(j) + "->T\n";
  }
  return text;
}

}  // namespace

// Many groups enter one long chain, each through a left side of its own, and
// each loses a line: every lost line, by either path, holds the chain
// through one shared copy, not one copy per group (which on 12,000 groups
// and a chain of 3,000 took 150 MB).
TEST(ExplainLostTest, GroupsThatEnterOneChainShareOneCopyOfIt) {
  constexpr int kLinks = 40;
  constexpr int kEntries = 30;
  const ParsedInput input = parse_text(entries_into_chain(kLinks, kEntries));
  const std::size_t n = input.names.size();
  EngineOptions no_head_start;
  no_head_start.plain_head_start_per_id = 0;
  no_head_start.plain_path = false;  // the accelerated path answers
  const struct {
    const char* name;
    std::vector<LostDependency> lost;
  } cases[] = {
      {"engine", lost_dependencies(n, input.schemas, input.lhs, input.rhs)},
      {"accelerated path", lost_dependencies(n, input.schemas, input.lhs, input.rhs, no_head_start)},
      {"plain path", plain_lost_dependencies(n, input.schemas, input.lhs, input.rhs)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.lost.size(), static_cast<std::size_t>(kEntries)) << c.name;
    for (const LostDependency& l : c.lost) {
      EXPECT_EQ(l.reached_part.get(), c.lost.front().reached_part.get()) << c.name << ": line " << l.index;
      EXPECT_EQ(reached_of(*l.reached_part, input.lhs, l.index).size(), static_cast<std::size_t>(kLinks + 2))
          << c.name << ": line " << l.index;  // E_j and the chain
      EXPECT_EQ(missing_of(*l.reached_part, input.lhs, input.rhs, l.index).size(), 1u) << c.name;  // T
    }
  }
}

// The same shapes, larger: the verdict stops at the first lost group, the
// list needs all of them. Each group's growth walks the chain to show what
// it misses, unless it takes the chain's stored closure whole, so listing
// them must cost a few times the verdict, not a chain per group (400 groups
// times 400 links). Through pairs, the closure to take is that of the pair
// the entries' lines give, not of an attribute.
TEST(ExplainLostTest, GroupsThatEnterOneChainWalkItOnceInAll) {
  constexpr int kLinks = 400;
  constexpr int kEntries = 400;
  for (const bool pairs : {false, true}) {
    const ParsedInput input = parse_text(entries_into_chain(kLinks, kEntries, pairs));
    const std::size_t n = input.names.size();
    EngineOptions accelerated;
    accelerated.plain_path = false;
    EngineWork verdict;
    EngineWork list;
    EXPECT_FALSE(preserves(n, input.schemas, input.lhs, input.rhs, accelerated, &verdict));
    const std::vector<LostDependency> lost =
        lost_dependencies(n, input.schemas, input.lhs, input.rhs, accelerated, &list);
    ASSERT_EQ(lost.size(), static_cast<std::size_t>(kEntries)) << "pairs " << pairs;
    EXPECT_EQ(reached_of(*lost.back().reached_part, input.lhs, lost.back().index).size(),
              static_cast<std::size_t>((pairs ? 2 : 1) * (kLinks + 1) + 1))
        << "pairs " << pairs;
    EXPECT_LE(list.accelerated, 10 * verdict.accelerated) << "pairs " << pairs << ", verdict " << verdict.accelerated;
  }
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

TEST(ExplainLostTest, AgreesWithReferenceOnRandomInputs) {
  const Shape shapes[] = {
      {3, 3, 4, 2}, {4, 4, 6, 3}, {5, 5, 8, 3}, {6, 6, 10, 4}, {8, 4, 12, 3}, {10, 8, 15, 4}, {12, 10, 20, 5},
  };
  int lost_total = 0;
  int multi_pass = 0;
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    const auto [text, input, r, f] = random_case(seed, shapes);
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
        EXPECT_EQ(written(name_set(input, reached_of(*l.reached_part, input.lhs, l.index))), written(z)) << where;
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

namespace {

// One visit of the reference growth: pass, schema, Z & Ri before it, its
// closure under all dependencies, and what it adds.
struct ReferenceVisit {
  std::size_t pass;
  std::size_t schema;
  AttributeSet known;
  AttributeSet closure;
  AttributeSet gained;
};

// The textbook Z-growth of `x` visiting every schema in every pass, as a
// student writes it down.
std::vector<ReferenceVisit> reference_visits(const Decomposition& r, const DependencyList& f, AttributeSet& z) {
  std::vector<ReferenceVisit> visits;
  for (std::size_t pass = 1;; ++pass) {
    bool grew = false;
    for (std::size_t j = 0; j < r.size(); ++j) {
      ReferenceVisit v{pass, j, metszet(z, r[j]), {}, {}};
      v.closure = lezaras(f, v.known);
      v.gained = set_minus(metszet(v.closure, r[j]), z);
      grew = grew || !v.gained.empty();
      z = osszead(z, v.gained);
      visits.push_back(std::move(v));
    }
    if (!grew) return visits;
  }
}

}  // namespace

// Every dependency's table, preserved or lost, laid over the reference growth
// that visits every schema: each step must be that visit with the same sets,
// and each folded schema a visit that adds nothing for the reason given.
TEST(ExplainDependencyTest, AgreesWithReferenceGrowthOnRandomInputs) {
  const Shape shapes[] = {{3, 3, 4, 2}, {4, 4, 6, 3}, {5, 5, 8, 3}, {6, 6, 10, 4}, {8, 8, 12, 3}, {10, 10, 15, 4}};
  int preserved_with_steps = 0;
  int folded_unchanged = 0;
  int folded_empty = 0;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    const auto [text, input, r, f] = random_case(seed, shapes);
    for (std::size_t i = 0; i < f.size(); ++i) {
      const std::string where = "seed " + std::to_string(seed) + ", dependency " + std::to_string(i) + ", input:\n" + text;
      AttributeSet z = f[i].bal;
      const std::vector<ReferenceVisit> visits = reference_visits(r, f, z);
      const DependencyExplanation e =
          explain_dependency(input.names.size(), input.schemas, input.lhs, input.rhs, i, 100000);
      ASSERT_FALSE(e.truncated) << where;
      std::size_t next = 0;
      std::vector<AttributeSet> known_at_last_step(r.size());  // Z & Rj at the end of Rj's last step
      std::vector<bool> stepped(r.size(), false);
      std::size_t steps = 0;
      for (const GrowthRow& row : e.rows) {
        for (std::size_t j = row.first_schema; j <= row.last_schema; ++j, ++next) {
          ASSERT_LT(next, visits.size()) << where;
          const ReferenceVisit& v = visits[next];
          ASSERT_EQ(row.pass, v.pass) << where;
          ASSERT_EQ(j, v.schema) << where;
          if (row.kind == GrowthRowKind::kStep) {
            EXPECT_EQ(row.step, ++steps) << where;
            EXPECT_EQ(written(name_set(input, row.known)), written(v.known)) << where;
            EXPECT_EQ(written(name_set(input, row.closure_in_schema)), written(metszet(v.closure, r[j]))) << where;
            EXPECT_EQ(written(name_set(input, row.closure_outside)), written(set_minus(v.closure, r[j]))) << where;
            EXPECT_EQ(written(name_set(input, row.gained)), written(v.gained)) << where;
            known_at_last_step[j] = osszead(v.known, v.gained);  // Z & Ri after the step
            stepped[j] = true;
            continue;
          }
          EXPECT_TRUE(v.gained.empty()) << where;
          if (row.kind == GrowthRowKind::kEmptyMeet) {
            EXPECT_TRUE(v.known.empty()) << where;
            ++folded_empty;
          } else {
            EXPECT_TRUE(stepped[j] && v.known == known_at_last_step[j] && !v.known.empty()) << where;
            ++folded_unchanged;
          }
        }
      }
      ASSERT_EQ(next, visits.size()) << where;
      const AttributeSet missing = set_minus(f[i].jobb, z);
      EXPECT_EQ(written(name_set(input, e.reached)), written(z)) << where;
      EXPECT_EQ(written(name_set(input, e.missing)), written(missing)) << where;
      EXPECT_EQ(e.preserved, missing.empty()) << where;
      EXPECT_EQ(e.passes, r.empty() ? 1 : visits.back().pass) << where;
      std::size_t embedding = kNoSchema;
      for (std::size_t j = r.size(); j-- > 0;) {
        if (reszhalmaz(osszead(f[i].bal, f[i].jobb), r[j])) embedding = j;
      }
      EXPECT_EQ(e.embedding_schema, embedding) << where;
      // Which row brought each right-side attribute into Z.
      ASSERT_EQ(e.gained_by.size(), input.rhs.length(i)) << where;
      for (std::size_t k = 0; k < e.gained_by.size(); ++k) {
        const std::uint32_t a = input.rhs.begin(i)[k];
        const std::string name(input.names[a]);
        if (f[i].bal.count(name)) {
          EXPECT_EQ(e.gained_by[k], kInStart) << where;
        } else if (!z.count(name)) {
          EXPECT_EQ(e.gained_by[k], kNotGained) << where;
        } else {
          ASSERT_LT(e.gained_by[k], e.rows.size()) << where;
          const std::vector<std::uint32_t>& gained = e.rows[e.gained_by[k]].gained;
          EXPECT_TRUE(std::find(gained.begin(), gained.end(), a) != gained.end()) << where;
        }
      }
      if (e.preserved && steps > 0 && e.embedding_schema == kNoSchema) ++preserved_with_steps;
    }
  }
  // Preserved dependencies that need the growth, and both reasons for
  // folding, must be common, or the check proves little.
  EXPECT_GT(preserved_with_steps, 500);
  EXPECT_GT(folded_unchanged, 500);
  EXPECT_GT(folded_empty, 500);
}

TEST(ExplainDependencyTest, StopsAtMaxRows) {
  const ParsedInput input = parse_text("A,B\nB,C\n\nA->B\nB->C\nC->A\n");
  for (std::size_t max_rows = 0; max_rows < 4; ++max_rows) {
    const DependencyExplanation e = explain_dependency(input.names.size(), input.schemas, input.lhs, input.rhs, 2, max_rows);
    EXPECT_TRUE(e.truncated) << max_rows;
    EXPECT_EQ(e.rows.size(), max_rows);
    EXPECT_TRUE(e.missing.empty());
  }
  // C -> A: pass 1 skips R1 and steps in R2, pass 2 steps in R1 and skips R2,
  // pass 3 skips both as one row: five rows.
  const DependencyExplanation whole = explain_dependency(input.names.size(), input.schemas, input.lhs, input.rhs, 2, 5);
  EXPECT_FALSE(whole.truncated);
  EXPECT_EQ(whole.rows.size(), 5u);
  EXPECT_EQ(whole.passes, 3u);
  EXPECT_TRUE(whole.preserved);
}
