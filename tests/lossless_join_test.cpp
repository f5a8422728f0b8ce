// Tests of the lossless-join test: textbook tableaux written out, the
// budgets, and the verdict checked against a plain chase on random inputs.
#include "lossless_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "analysis.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

// Writes a tableau as one line per row, cells separated by spaces.
std::string rows_text(const Tableau& t) {
  std::string out;
  for (std::size_t r = 0; r < t.rows; ++r) {
    for (std::size_t c = 0; c < t.columns; ++c) {
      // Cells lie row by row, so row r starts at r * columns. Symbol 0 prints as a, and another
      // number k prints as bk.
      const std::uint32_t cell = t.cells[r * t.columns + c];
      out += (c ? " " : "") + (cell == 0 ? std::string("a") : "b" + std::to_string(cell));
    }
    out += "\n";
  }
  return out;
}

// Writes the chase as the initial tableau, each step with its dependency's
// position and the tableau after it, and the verdict.
std::string chase_text(const std::string& text, const ChaseOptions& options = ChaseOptions{}) {
  const ParsedInput input = parse_text(text);
  const ChaseResult result = chase_join(input.names.size(), input.schemas, input.lhs, input.rhs, options);
  std::string out = rows_text(result.initial);
  for (const ChaseStep& s : result.steps) out += "dependency " + std::to_string(s.dependency) + ":\n" + rows_text(s.after);
  if (result.steps_truncated) out += "more steps\n";
  // Indexed by the numeric value of the state, so the order here must follow that of JoinState's
  // enumerators.
  const char* states[] = {"lossless", "lossy", "too large"};
  out += states[static_cast<int>(result.state)];
  // full_row counts from 0 while schemas are shown from R1, so row 2 prints as R3.
  if (result.state == JoinState::kLossless) out += " in R" + std::to_string(result.full_row + 1);
  return out + "\n";
}

}  // namespace

// Columns follow the sorted names: for {Street,Zip} and {City,Zip} they are City, Street, Zip, so
// the first row starts as b1 a a. Dependencies are counted from 0, and one that changes nothing
// leaves no step, which is why City,Street->Zip is missing from that chase. When two b symbols
// merge, the lower number stays.
TEST(LosslessJoinTest, TextbookTableaux) {
  const struct {
    const char* name;
    const char* input;
    const char* chase;
  } cases[] = {
      {"lossy: the common attribute determines neither side", "A,B\nB,C\n\nA->B\n",
       "a a b1\n"
       "b2 a a\n"
       "lossy\n"},
      {"city-street-zip: Zip -> City makes the first row whole", "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n",
       "b1 a a\n"
       "a b2 a\n"
       "dependency 1:\n"
       "a a a\n"
       "a b2 a\n"
       "lossless in R1\n"},
      // Ullman's five-schema example: AD, AB, BE, CDE, AE with A -> C, B -> C,
      // C -> D, DE -> C, CE -> A is lossless.
      {"five schemas, several passes", "A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n",
       "a b1 b1 a b1\n"
       "a a b2 b2 b2\n"
       "b3 a b3 b3 a\n"
       "b4 b4 a a a\n"
       "a b5 b5 b5 a\n"
       "dependency 0:\n"
       "a b1 b1 a b1\n"
       "a a b1 b2 b2\n"
       "b3 a b3 b3 a\n"
       "b4 b4 a a a\n"
       "a b5 b1 b5 a\n"
       "dependency 1:\n"
       "a b1 b1 a b1\n"
       "a a b1 b2 b2\n"
       "b3 a b1 b3 a\n"
       "b4 b4 a a a\n"
       "a b5 b1 b5 a\n"
       "dependency 2:\n"
       "a b1 b1 a b1\n"
       "a a b1 a b2\n"
       "b3 a b1 a a\n"
       "b4 b4 a a a\n"
       "a b5 b1 a a\n"
       "dependency 3:\n"
       "a b1 a a b1\n"
       "a a a a b2\n"
       "b3 a a a a\n"
       "b4 b4 a a a\n"
       "a b5 a a a\n"
       "dependency 4:\n"
       "a b1 a a b1\n"
       "a a a a b2\n"
       "a a a a a\n"
       "a b4 a a a\n"
       "a b5 a a a\n"
       "lossless in R3\n"},
      {"an attribute outside every schema takes part", "A,B\nB,C\n\nB->D\nD->C\n",
       "a a b1 b1\n"
       "b2 a a b2\n"
       "dependency 0:\n"
       "a a b1 b1\n"
       "b2 a a b1\n"
       "dependency 1:\n"
       "a a a b1\n"
       "b2 a a b1\n"
       "lossless in R1\n"},
      {"one schema", "A,B\n\nA->B\n", "a a\nlossless in R1\n"},
      {"no schemas", "\nA->B\n", "lossy\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(chase_text(c.input), c.chase) << c.name;
}

// With two schemas the join is lossless exactly when their common attributes determine one of
// them. For {A,B} and {B,C} the common part is B: B->A reaches all of the first schema, while A->B
// adds nothing to B and the join is lossy.
TEST(LosslessJoinTest, TwoSchemaTest) {
  const struct {
    const char* name;
    const char* input;
    bool first;
    bool second;
  } cases[] = {
      {"determines neither", "A,B\nB,C\n\nA->B\n", false, false},
      {"determines the second", "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n", false, true},
      {"determines the first", "A,B\nB,C\n\nB->A\n", true, false},
  };
  for (const auto& c : cases) {
    const ParsedInput input = parse_text(c.input);
    const ChaseResult result = chase_join(input.names.size(), input.schemas, input.lhs, input.rhs);
    ASSERT_TRUE(result.has_two_schema_test) << c.name;
    EXPECT_EQ(result.two_schema_test.determines_first, c.first) << c.name;
    EXPECT_EQ(result.two_schema_test.determines_second, c.second) << c.name;
    // The chase and the two-schema test must reach the same verdict.
    EXPECT_EQ(result.state == JoinState::kLossless, c.first || c.second) << c.name;
  }
}

TEST(LosslessJoinTest, BudgetsGiveTheirStates) {
  const std::string five = "A,D\nA,B\nB,E\nC,D,E\nA,E\n\nA->C\nB->C\nC->D\nD,E->C\nC,E->A\n";
  ChaseOptions few_cells;
  few_cells.max_cells = 24;  // 5 rows x 5 columns do not fit
  // A refused chase leaves no initial tableau and no steps, so the verdict is the whole text.
  EXPECT_EQ(chase_text(five, few_cells), "too large\n");
  ChaseOptions little_work;
  little_work.work = 30;
  EXPECT_EQ(chase_text(five, little_work), "too large\n");
  // Two schemas are decided by their test when the chase is over budget.
  ChaseOptions tiny;
  tiny.max_cells = 5;  // 2 rows x 3 columns do not fit
  // Zip determines the second schema, so the first row, which shares Zip, would gain City and
  // become whole: hence R1, though no tableau was built.
  EXPECT_EQ(chase_text("Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n", tiny), "lossless in R1\n");
  EXPECT_EQ(chase_text("A,B\nB,C\n\nA->B\n", tiny), "lossy\n");
  // Back to the defaults, so that the work limit alone stops the chase and not the cell limit set
  // above.
  tiny = ChaseOptions{};
  tiny.work = 1;
  // Here B determines the first schema, so it is the second row that would become whole, the
  // reverse of the Street and Zip case.
  EXPECT_EQ(chase_text("A,B\nB,C\n\nB->A\n", tiny), "lossless in R2\n");
  // Too large to show, yet decided.
  ChaseOptions not_shown;
  // The tableau has 25 cells, one more than may be shown. This limit affects only the output: the
  // chase still runs to its verdict.
  not_shown.max_shown_cells = 24;
  EXPECT_EQ(chase_text(five, not_shown), "lossless in R3\n");
  ChaseOptions two_steps;
  // Only the first step is kept, but the later ones must still be carried out, since R3 becomes
  // whole only at dependency 4.
  two_steps.max_shown_steps = 1;
  const std::string text = chase_text(five, two_steps);
  EXPECT_NE(text.find("dependency 0:\n"), std::string::npos);
  EXPECT_EQ(text.find("dependency 1:\n"), std::string::npos);
  EXPECT_NE(text.find("more steps\nlossless in R3\n"), std::string::npos);
}

namespace {

// The chase written plainly: symbols as numbers (0 is a), every pair of
// rows compared for every dependency, a merged symbol renamed in its whole
// column, until nothing changes.
bool reference_lossless(const Decomposition& r, const DependencyList& f) {
  std::map<std::string, std::size_t> column;
  for (const AttributeSet& s : r) {
    for (const std::string& a : s) column.emplace(a, 0);
  }
  // Attributes found only in dependencies need a column too, because a chain such as B->D, D->C
  // passes through D even when no schema holds it.
  for (const fugg& d : f) {
    for (const std::string& a : osszead(d.bal, d.jobb)) column.emplace(a, 0);
  }
  std::size_t next = 0;
  // The map iterates in name order, so columns are numbered by sorted name.
  for (auto& [name, c] : column) c = next++;
  std::vector<std::vector<int>> rows(r.size(), std::vector<int>(column.size()));
  // Numbering from 1 without repeats makes every b cell distinct at the start and leaves 0 for a.
  int symbol = 1;
  for (std::size_t i = 0; i < r.size(); ++i) {
    for (const auto& [name, c] : column) rows[i][c] = r[i].count(name) ? 0 : symbol++;
  }
  // Each change removes one symbol from a column and none is ever added, so the loop must end.
  for (bool changed = true; changed;) {
    changed = false;
    for (const fugg& d : f) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
          // Stays true for an empty left side, so such a dependency applies to every pair of rows.
          bool agree = true;
          for (const std::string& a : d.bal) agree = agree && rows[i][column[a]] == rows[j][column[a]];
          if (!agree) continue;
          for (const std::string& a : d.jobb) {
            const std::size_t c = column[a];
            // The smaller number wins, so a, being 0, replaces any b and is never replaced itself.
            const int keep = std::min(rows[i][c], rows[j][c]);
            const int drop = std::max(rows[i][c], rows[j][c]);
            if (keep == drop) continue;
            // Other rows may hold the dropped symbol as well. If only rows i and j were changed,
            // cells already known to be equal would differ again and later agreements would be
            // missed.
            for (auto& row : rows) {
              if (row[c] == drop) row[c] = keep;
            }
            changed = true;
          }
        }
      }
    }
  }
  // A row is whole when it holds a in every attribute of some schema.
  for (const auto& row : rows) {
    bool full = true;
    for (const AttributeSet& s : r) {
      // Running over all schemas asks for a in every attribute that some schema holds. Columns of
      // attributes outside them are ignored, as they may keep a b in a lossless join.
      for (const std::string& a : s) full = full && row[column[a]] == 0;
    }
    if (full) return true;
  }
  // Also the result without schemas, where there are no rows to be whole.
  return false;
}

}  // namespace

TEST(LosslessJoinTest, AgreesWithPlainChaseOnRandomInputs) {
  const Shape shapes[] = {{3, 3, 4, 2}, {4, 4, 6, 3}, {5, 5, 8, 3}, {6, 6, 10, 4}, {8, 4, 12, 3}, {10, 8, 15, 4}};
  int lossless = 0;
  int lossy = 0;
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    const auto [text, input, r, f] = random_case(seed, shapes);
    const ChaseResult result = chase_join(input.names.size(), input.schemas, input.lhs, input.rhs);
    const bool expected = reference_lossless(r, f);
    const std::string where = "seed " + std::to_string(seed) + ", input:\n" + text;
    // These inputs must fit the default budgets; otherwise there would be no verdict to compare.
    ASSERT_NE(result.state, JoinState::kTooLarge) << where;
    EXPECT_EQ(result.state == JoinState::kLossless, expected) << where;
    if (result.has_two_schema_test) {
      EXPECT_EQ(result.two_schema_test.determines_first || result.two_schema_test.determines_second, expected) << where;
    }
    (expected ? lossless : lossy) += 1;
  }
  // Guards against a generator that yields almost only one verdict, which would leave the other
  // barely tested.
  EXPECT_GT(lossless, 400);
  EXPECT_GT(lossy, 400);
}
