// Tests of the repair: textbook cases written out, the budgets, the
// repaired input read back, and on random inputs the reference test that
// the repaired decomposition preserves F and needs every added schema.
#include "repair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis.h"
#include "random_inputs.h"
#include "test_util.h"

namespace {

// Writes the repair as its state and one "add {S}: X -> Y" line per schema.
std::string repair_text(const std::string& text, const RepairOptions& options = RepairOptions{}) {
  const ParsedInput input = parse_text(text);
  const Repair repair = repair_decomposition(input.names.size(), input.schemas, input.lhs, input.rhs, options);
  // Indexed by the numeric value of RepairState, so the order here must follow the enum's. A state
  // added there needs its text here too, or the lookup reads the wrong entry or runs past the end.
  const char* states[] = {"not needed", "repaired", "too large", "unverified"};
  // The lost count is written in every state, so the budget tests can check that it is still
  // reported when no repair is given.
  std::string out = std::string(states[static_cast<int>(repair.state)]) + ", lost " + std::to_string(repair.lost) + "\n";
  for (const AddedSchema& a : repair.added) {
    const std::string lhs = written(name_set(input, a.lhs));
    out += "add {" + written(name_set(input, a.schema)) + "}: " + (lhs.empty() ? "{}" : lhs) + " -> " +
           written(name_set(input, a.rhs)) + "\n";
  }
  return out;
}

}  // namespace

// `lost` counts input dependencies, not added schemas. With schemas A, B and C and A->B, B->C,
// A->C, all three are lost, yet {A, B, C} alone repairs them. For A->B,C with schemas {A, B} and
// C, B is already reached from A inside the first schema, so just C is missing and {A, C} is
// added.
TEST(RepairTest, TextbookCases) {
  const struct {
    const char* name;
    const char* input;
    const char* repair;
  } cases[] = {
      {"city-street-zip in BCNF", "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n",
       "repaired, lost 1\nadd {City, Street, Zip}: City, Street -> Zip\n"},
      {"preserving: nothing to add", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", "not needed, lost 0\n"},
      {"left side reduced before the schema is built", "A,B\nC\n\nA->C\nA,B->C\n", "repaired, lost 2\nadd {A, C}: A -> C\n"},
      {"only the missing part of the right side", "A,B\nC\n\nA->B,C\n", "repaired, lost 1\nadd {A, C}: A -> C\n"},
      {"a candidate made superfluous by another is dropped", "A\nB\nC\n\nA->B\nB->C\nA->C\n",
       "repaired, lost 3\nadd {A, B, C}: A -> B, C\n"},
      {"empty left side", "A\n\n->B\n", "repaired, lost 1\nadd {B}: {} -> B\n"},
      {"left side outside every schema", "A,B\n\nA,Q->B\n", "repaired, lost 1\nadd {A, B, Q}: A, Q -> B\n"},
      {"no dependencies", "A,B\n\n", "not needed, lost 0\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(repair_text(c.input), c.repair) << c.name;
}

// A repair that runs out of any budget adds no schema, which is why the "too large" texts have no
// "add" line. The lost count stays the full one.
TEST(RepairTest, BudgetsGiveTooLarge) {
  RepairOptions no_candidates;
  no_candidates.max_candidates = 0;
  EXPECT_EQ(repair_text("Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n", no_candidates), "too large, lost 1\n");
  // City-street-zip has one candidate and 12 ids: 4 in the schemas, 5 in F
  // and the candidate's 3.
  RepairOptions small_minimise;
  // One id short of the 12 needed; the next check allows exactly 12 and succeeds, so the limit is
  // inclusive.
  small_minimise.minimise_work = 11;
  EXPECT_EQ(repair_text("Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n", small_minimise), "too large, lost 1\n");
  small_minimise.minimise_work = 12;
  EXPECT_EQ(repair_text("Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n", small_minimise),
            "repaired, lost 1\nadd {City, Street, Zip}: City, Street -> Zip\n");
  RepairOptions few_lost;
  // The limit applies to lost dependencies: three exceed it, and the message still says 3, not the
  // limit. A single lost one just fits.
  few_lost.max_lost = 1;
  EXPECT_EQ(repair_text("A\nB\nC\n\nA->B\nB->C\nA->C\n", few_lost), "too large, lost 3\n");
  EXPECT_EQ(repair_text("A,B\nC\n\nA->B,C\n", few_lost), "repaired, lost 1\nadd {A, C}: A -> C\n");
  RepairOptions no_work;
  no_work.work = 0;
  EXPECT_EQ(repair_text("A,B\nC\n\nA,B->C\n", no_work), "too large, lost 1\n");
  // A budget that is not needed changes nothing.
  EXPECT_EQ(repair_text("A,B\n\n", no_work), "not needed, lost 0\n");
}

namespace {

// Uses the default budgets and returns the text write_repaired_input produces, also when the
// repair added nothing.
std::string repaired_input(const std::string& text) {
  const ParsedInput input = parse_text(text);
  const Repair repair = repair_decomposition(input.names.size(), input.schemas, input.lhs, input.rhs);
  std::ostringstream out;
  write_repaired_input(input, repair, out);
  return out.str();
}

}  // namespace

// The text has the input's layout without a verdict: the old schemas, the added ones, a blank
// line, then the dependencies. A set holding just the empty name is written as ",", because a
// blank line would end the schema section; "," reads back as one empty name.
TEST(RepairTest, RepairedInputTexts) {
  const struct {
    const char* name;
    const char* input;
    const char* repaired;
  } cases[] = {
      {"city-street-zip", "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n",
       "Street, Zip\r\nCity, Zip\r\nCity, Street, Zip\r\n\r\nCity, Street -> Zip\r\nZip -> City\r\n"},
      {"nothing added", "A,B\n\nA->B\n", "A, B\r\n\r\nA -> B\r\n"},
      {"empty name alone and among others", ",\n,A\n\nA->,\n->\n", ",\r\n, A\r\n\r\nA -> ,\r\n -> \r\n"},
      {"no schemas", "\nA->B\n", "A, B\r\n\r\nA -> B\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(repaired_input(c.input), c.repaired) << c.name;
}

TEST(RepairTest, RepairsRandomInputsAndNeedsEverySchema) {
  // The fields are names, schemas, dependencies and max_set. random_case picks the shape by seed %
  // 5, so each shape gets 200 of the 1000 seeds.
  const Shape shapes[] = {{3, 3, 4, 2}, {4, 4, 6, 3}, {5, 5, 8, 3}, {6, 5, 10, 3}, {8, 4, 10, 3}};
  int repaired = 0;
  int several_added = 0;
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    const auto [text, input, r, f] = random_case(seed, shapes);
    const std::string where = "seed " + std::to_string(seed) + ", input:\n" + text;
    const Repair repair = repair_decomposition(input.names.size(), input.schemas, input.lhs, input.rhs);
    // The reference decides which outcome is expected. A preserving input must be reported as not
    // needing repair, and there is then nothing more to check.
    if (preserves_reference(r, f)) {
      EXPECT_EQ(repair.state, RepairState::kNotNeeded) << where;
      continue;
    }
    // Under the default budgets inputs this small must be repaired fully, so "too large" and
    // "unverified" fail here as well.
    ASSERT_EQ(repair.state, RepairState::kRepaired) << where;
    ++repaired;
    several_added += repair.added.size() > 1;
    // The added schemas go behind the original ones, so they start at index r.size(); the removal
    // loop below relies on that.
    Decomposition with_added = r;
    for (const AddedSchema& a : repair.added) {
      const AttributeSet lhs = name_set(input, a.lhs);
      const AttributeSet rhs = name_set(input, a.rhs);
      // The schema holds the attributes of its dependency and no others.
      EXPECT_EQ(written(name_set(input, a.schema)), written(osszead(lhs, rhs))) << where;
      // Each added dependency holds under F with a minimal left side.
      EXPECT_TRUE(reszhalmaz(rhs, lezaras(f, lhs))) << where;
      for (const std::string& b : lhs) {
        AttributeSet smaller = lhs;
        smaller.erase(b);
        // Minimal for the right side as a whole: without b at least one attribute of rhs must be
        // out of reach, though others may still follow. An empty left side has nothing to drop and
        // passes.
        EXPECT_FALSE(reszhalmaz(rhs, lezaras(f, smaller))) << where << "left side of {" << written(lhs) << "}";
      }
      with_added.push_back(name_set(input, a.schema));
    }
    EXPECT_TRUE(preserves_reference(with_added, f)) << where;
    // Takes out one added schema at a time and expects a dependency to be lost again. Original
    // schemas are not tried, since the input may well hold some that are not needed.
    for (std::size_t k = r.size(); k < with_added.size(); ++k) {
      Decomposition without = with_added;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(k));
      EXPECT_FALSE(preserves_reference(without, f)) << where << "added schema " << written(with_added[k]) << " not needed";
    }
    // The repaired input reads back to the same schemas and dependencies;
    // only schemas without names are left out.
    std::ostringstream out;
    write_repaired_input(input, repair, out);
    Decomposition read_r;
    DependencyList read_f;
    parse_sets(out.str(), read_r, read_f);
    Decomposition expected_r;
    for (const AttributeSet& s : with_added) {
      // A schema without names would be a blank line, which on reading ends the schema section.
      if (!s.empty()) expected_r.push_back(s);
    }
    // Asserted rather than expected, because the loop after it indexes both lists by the same
    // number; the same holds for the dependencies below.
    ASSERT_EQ(read_r.size(), expected_r.size()) << where;
    for (std::size_t j = 0; j < read_r.size(); ++j) EXPECT_EQ(written(read_r[j]), written(expected_r[j])) << where;
    ASSERT_EQ(read_f.size(), f.size()) << where;
    for (std::size_t i = 0; i < f.size(); ++i) {
      // Compared as sets, not as written text: `written` gives "" both for the empty set and for
      // the set holding just the empty name, and the two must not be confused when read back.
      EXPECT_TRUE(read_f[i].bal == f[i].bal && read_f[i].jobb == f[i].jobb) << where << "dependency " << i;
    }
  }
  // Keeps the test from passing on inputs that hardly need repair. The second count matters
  // because a superfluous schema can come from candidates covering for one another, which takes
  // more than one of them.
  EXPECT_GT(repaired, 500);
  EXPECT_GT(several_added, 150);
}
