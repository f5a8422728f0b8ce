// Tests of the projections: textbook cases written out, the budgets, and
// every cover checked against a brute-force projection (closures of all
// subsets of the schema in the reference set algebra) on random inputs.
#include "projection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "analysis.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

// Writes each schema's cover as "R<j>: X -> Y; ..." with "{}" for an empty
// left side, and the state when the list is not complete.
std::string covers_text(const std::string& text, const ProjectionOptions& options = ProjectionOptions{}) {
  const ParsedInput input = parse_text(text);
  const std::vector<SchemaProjection> projections =
      project_onto_schemas(input.names.size(), input.schemas, input.lhs, input.rhs, options);
  std::string out;
  for (std::size_t j = 0; j < projections.size(); ++j) {
    out += "R" + std::to_string(j + 1) + ":";
    const SchemaProjection& p = projections[j];
    if (p.state == ListState::kTooLarge) out += " too large";
    if (p.state == ListState::kTruncated) out += " first " + std::to_string(p.cover.size()) + " of " + std::to_string(p.total);
    for (std::size_t k = 0; k < p.cover.size(); ++k) {
      const std::string lhs = written(name_set(input, p.cover[k].lhs));
      out += (k ? "; " : " ") + (lhs.empty() ? "{}" : lhs) + " -> " + written(name_set(input, p.cover[k].rhs));
    }
    out += "\n";
  }
  return out;
}

}  // namespace

TEST(ProjectionTest, TextbookCases) {
  const struct {
    const char* name;
    const char* input;
    const char* covers;
  } cases[] = {
      {"appears only through transitivity", "A,C\nA,B\n\nA->B\nB->C\n", "R1: A -> C\nR2: A -> B\n"},
      {"city-street-zip in BCNF", "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n", "R1:\nR2: Zip -> City\n"},
      {"redundant dependency dropped", "A,B,C\n\nA->B\nB->C\nA->C\n", "R1: A -> B; B -> C\n"},
      {"left side reduced", "A,B,C\n\nA,B->C\nA->B\n", "R1: A -> B, C\n"},
      {"cycle kept both ways", "A,B\n\nA->B\nB->A\n", "R1: A -> B; B -> A\n"},
      {"empty left side", "A,B\n\n->A\nA->B\n", "R1: {} -> A, B\n"},
      {"two-attribute left side through outside attributes", "A,B,D\n\nA->C\nB,C->D\n", "R1: A, B -> D\n"},
      {"attribute in no dependency", "A,B,E\n\nA->B\n", "R1: A -> B\n"},
      {"no dependencies", "A,B\n\n", "R1:\n"},
      {"no schemas", "\nA->B\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(covers_text(c.input), c.covers) << c.name;
}

TEST(ProjectionTest, BudgetsGiveTheirStates) {
  ProjectionOptions few_shown;
  few_shown.max_shown = 1;
  EXPECT_EQ(covers_text("A,B\n\nA->B\nB->A\n", few_shown), "R1: first 1 of 2 A -> B\n");
  ProjectionOptions tiny_work;
  tiny_work.work_per_schema = 5;
  EXPECT_EQ(covers_text("A,B,C\n\nA->B\nB->C\n", tiny_work), "R1: too large\n");
  // The total budget is spent by the first schema; the second gets none.
  const ParsedInput two = parse_text("A,B,C\nA,B\n\nA->B\nB->C\n");
  ProjectionOptions tiny_total;
  tiny_total.work_total = project_onto_schemas(two.names.size(), two.schemas, two.lhs, two.rhs)[0].work;
  EXPECT_EQ(covers_text("A,B,C\nA,B\n\nA->B\nB->C\n", tiny_total), "R1: A -> B; B -> C\nR2: too large\n");
}

// F = {Ai -> Ci, Bi -> Ci, C1..Cn -> D} projects onto {A1..An, B1..Bn, D}
// as the 2^n dependencies X1..Xn -> D with each Xi one of Ai and Bi.
TEST(ProjectionTest, ExponentialProjectionStopsAtTheBudget) {
  const int n = 24;
  const ParsedInput input = parse_text(exponential_projection_input(n, CSchema::kLeftOut));
  ProjectionOptions options;
  options.work_per_schema = 200'000;
  const std::vector<SchemaProjection> p =
      project_onto_schemas(input.names.size(), input.schemas, input.lhs, input.rhs, options);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].state, ListState::kTooLarge);
  EXPECT_TRUE(p[0].cover.empty());
  // The budget is checked after each closure, which is short here.
  EXPECT_LT(p[0].work, options.work_per_schema + 1000);
}

namespace {

// Returns every subset of `s`.
std::vector<AttributeSet> subsets(const AttributeSet& s) {
  std::vector<AttributeSet> all{{}};
  for (const std::string& name : s) {
    const std::size_t count = all.size();
    for (std::size_t k = 0; k < count; ++k) {
      AttributeSet with = all[k];
      with.insert(name);
      all.push_back(with);
    }
  }
  return all;
}

}  // namespace

TEST(ProjectionTest, AgreesWithBruteForceOnRandomInputs) {
  // At most 8 names (the empty one included), so every schema has at most
  // 256 subsets.
  const Shape shapes[] = {{3, 3, 4, 2}, {4, 3, 6, 3}, {5, 3, 8, 3}, {6, 3, 10, 4}, {7, 2, 12, 4}};
  int nonempty = 0;
  for (std::uint32_t seed = 1; seed <= 1500; ++seed) {
    const auto [text, input, r, f] = random_case(seed, shapes);
    const std::vector<SchemaProjection> projections =
        project_onto_schemas(input.names.size(), input.schemas, input.lhs, input.rhs);
    ASSERT_EQ(projections.size(), r.size());
    DependencyList all_covers;
    for (std::size_t j = 0; j < r.size(); ++j) {
      const std::string where = "seed " + std::to_string(seed) + ", R" + std::to_string(j + 1) + ", input:\n" + text;
      ASSERT_EQ(projections[j].state, ListState::kComplete) << where;
      const DependencyList cover = as_dependencies(input, projections[j].cover);
      nonempty += !cover.empty();
      // Equivalent to the projection: the same closures inside Ri.
      for (const AttributeSet& x : subsets(r[j])) {
        EXPECT_EQ(written(metszet(lezaras(cover, x), r[j])), written(metszet(lezaras(f, x), r[j])))
            << where << "closure of {" << written(x) << "}";
      }
      for (std::size_t k = 0; k < cover.size(); ++k) {
        const fugg& d = cover[k];
        EXPECT_TRUE(reszhalmaz(osszead(d.bal, d.jobb), r[j])) << where;
        EXPECT_TRUE(metszet(d.bal, d.jobb).empty()) << where;
        for (const std::string& a : d.jobb) {
          // Left side minimal: no attribute of it can go.
          for (const std::string& b : d.bal) {
            AttributeSet smaller = d.bal;
            smaller.erase(b);
            EXPECT_FALSE(lezaras(f, smaller).count(a)) << where << "left side of -> " << a;
          }
          // Not redundant: the others do not imply it.
          DependencyList others = cover;
          others[k].jobb.erase(a);
          EXPECT_FALSE(lezaras(others, d.bal).count(a)) << where << "redundant -> " << a;
        }
      }
      all_covers.insert(all_covers.end(), cover.begin(), cover.end());
    }
    // The union of the covers implies exactly G: its closures are the
    // Z-growth's.
    for (const fugg& d : f) {
      EXPECT_EQ(written(lezaras(all_covers, d.bal)), written(reference_reached(r, f, d.bal)))
          << "seed " << seed << ", left side {" << written(d.bal) << "}, input:\n" << text;
    }
  }
  EXPECT_GT(nonempty, 500);
}
