// Tests of the --explain report: whole sections compared as text, with the
// limits set tiny so that every "and N more" line is written.
#include "explain_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "preservation.h"
#include "test_util.h"

namespace {

std::string growth_text(const std::string& text, std::size_t dependency, std::size_t max_rows = 100,
                        std::size_t first_dependency_line = 4) {
  const ParsedInput input = parse_text(text);
  ExplainTextOptions options;
  // Three is the longest set written whole: {A, B, C} stays as it is, while four names become "A1,
  // A2, A3, ... (4 in all)".
  options.max_names = 3;
  std::ostringstream out;
  write_growth_section(out, input,
                       explain_dependency(input.names.size(), input.schemas, input.lhs, input.rhs, dependency, max_rows),
                       first_dependency_line, options);
  return out.str();
}

// Builds the whole report for an input. The verdict is worked out here and handed to
// write_explanation, so it has to come from the same parsed input as the rest.
std::string report(const std::string& text, const ExplainTextOptions& options) {
  const ParsedInput input = parse_text(text);
  // The input is preserved exactly when the list of lost dependencies is empty.
  const bool preserved = lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs).empty();
  std::ostringstream out;
  write_explanation(out, text, input, preserved, options);
  return out.str();
}

}  // namespace

// Compares complete sections, so wording, order and line breaks are all fixed. In the first case Z
// = {C} misses R1, then gains B in R2; A is in the closure too but lies outside R2, so it has to
// wait for R1 in pass 2. Neighbouring schemas skipped for the same reason share a line ("R1 to
// R2"), while an unchanged schema and an empty one keep a line each.
TEST(GrowthSectionTest, WholeTables) {
  const struct {
    const char* name;
    const char* input;
    // Index from 0 in the order of the input's dependency lines.
    std::size_t dependency;
    const char* text;
  } cases[] = {
      {"preserved in the third pass: every pass shown, skipped schemas folded", "A,B\nB,C\n\nA->B\nB->C\nC->A\n", 2,
       "Z-growth of #3 (line 6): C -> A\n"
       "Z starts as X = {C}. In each pass, for each schema Ri in order, Z gains (Z \xE2\x88\xA9 Ri)+ \xE2\x88\xA9 Ri: "
       "the part inside Ri of the closure of Z \xE2\x88\xA9 Ri under all dependencies.\n"
       "Pass 1\n"
       "  R1: Z \xE2\x88\xA9 Ri is empty, nothing to add.\n"
       "  Step 1, R2 = {B, C}: Z \xE2\x88\xA9 R2 = {C}; (Z \xE2\x88\xA9 R2)+ \xE2\x88\xA9 R2 = {B, C}; adds {B} "
       "(the closure also holds {A}, outside R2).\n"
       "Pass 2\n"
       "  Step 2, R1 = {A, B}: Z \xE2\x88\xA9 R1 = {B}; (Z \xE2\x88\xA9 R1)+ \xE2\x88\xA9 R1 = {A, B}; adds {A} "
       "(the closure also holds {C}, outside R1).\n"
       "  R2: Z \xE2\x88\xA9 Ri unchanged since its last step, nothing to add.\n"
       "Pass 3\n"
       "  R1 to R2: Z \xE2\x88\xA9 Ri unchanged since its last step, nothing to add.\n"
       "Pass 3 adds nothing, so Z = {A, B, C}. The right side lies within Z: the dependency is preserved.\n"
       "Right side: A from step 2.\n"},
      {"embedded, names in natural order, a set cut at three names", "A1,A10,A2,A3\nB\n\nA10->A1,A2,A3,B\n", 0,
       "Z-growth of #1 (line 4): A10 -> A1, A2, A3, ... (4 in all)\n"
       "Z starts as X = {A10}. In each pass, for each schema Ri in order, Z gains (Z \xE2\x88\xA9 Ri)+ \xE2\x88\xA9 Ri: "
       "the part inside Ri of the closure of Z \xE2\x88\xA9 Ri under all dependencies.\n"
       "Pass 1\n"
       "  Step 1, R1 = {A1, A2, A3, ... (4 in all)}: Z \xE2\x88\xA9 R1 = {A10}; (Z \xE2\x88\xA9 R1)+ \xE2\x88\xA9 R1 = "
       "{A1, A2, A3, ... (4 in all)}; adds {A1, A2, A3} (the closure also holds {B}, outside R1).\n"
       "  R2: Z \xE2\x88\xA9 Ri is empty, nothing to add.\n"
       "Pass 2\n"
       "  R1: Z \xE2\x88\xA9 Ri unchanged since its last step, nothing to add.\n"
       "  R2: Z \xE2\x88\xA9 Ri is empty, nothing to add.\n"
       "Pass 2 adds nothing, so Z = {A1, A2, A3, ... (4 in all)}. {B} is not in Z: the dependency is lost.\n"
       "Right side: A1 from step 1; A2 from step 1; A3 from step 1.\n"},
      {"embedded and preserved", "A,B\n\nA->A,B\n", 0,
       "Z-growth of #1 (line 4): A -> A, B\n"
       "It lies within R1, so it is preserved; the growth below shows the same.\n"
       "Z starts as X = {A}. In each pass, for each schema Ri in order, Z gains (Z \xE2\x88\xA9 Ri)+ \xE2\x88\xA9 Ri: "
       "the part inside Ri of the closure of Z \xE2\x88\xA9 Ri under all dependencies.\n"
       "Pass 1\n"
       "  Step 1, R1 = {A, B}: Z \xE2\x88\xA9 R1 = {A}; (Z \xE2\x88\xA9 R1)+ \xE2\x88\xA9 R1 = {A, B}; adds {B}.\n"
       "Pass 2\n"
       "  R1: Z \xE2\x88\xA9 Ri unchanged since its last step, nothing to add.\n"
       "Pass 2 adds nothing, so Z = {A, B}. The right side lies within Z: the dependency is preserved.\n"
       "Right side: A is in X; B from step 1.\n"},
  };
  // A failed comparison does not end the loop, so each case is reported under its own name.
  for (const auto& c : cases) EXPECT_EQ(growth_text(c.input, c.dependency), c.text) << c.name;
}

// Skipped schemas use up rows as well: the two rows are the skip of R1 and the step in R2 that
// adds B. The table therefore stops at Z = {B, C}, before A is reached in pass 2.
TEST(GrowthSectionTest, SaysWhereATruncatedTableStops) {
  const std::string text = growth_text("A,B\nB,C\n\nA->B\nB->C\nC->A\n", 2, 2);
  EXPECT_NE(text.find("The table stops after 2 rows, in pass 2; Z so far = {B, C}.\n"), std::string::npos) << text;
  // An unfinished growth must not print the closing sentence, which holds only after a pass that
  // adds nothing.
  EXPECT_EQ(text.find("adds nothing, so"), std::string::npos) << text;
}

TEST(ExplanationReportTest, CountsWhatTheLimitsLeaveOut) {
  ExplainTextOptions options;
  options.max_lost = 1;
  options.max_traces = 1;
  options.diagnostics.max_findings = 1;
  const std::string text = report("A,B\nC,D\n\nA->C\nA->D\nQ->R\n", options);
  // Everything before the first growth heading is compared. Were that heading absent, find would
  // return npos, substr would take the whole report and the comparison would fail.
  EXPECT_EQ(text.substr(0, text.find("Z-growth of")),
            "Input diagnostics: 2 findings (warnings only: the verdict is for the input as written)\n"
            "Line 6: \"Q\" appears in a dependency but in no schema.\n"
            "  Check its spelling, or add it to the schema it belongs to.\n"
            "... and 1 more finding.\n"
            "\n"
            "Not dependency-preserving (the output file says \"nem fuggosegorzo\")\n"
            "\n"
            "Lost dependencies: 3 of 3. Z is what the left side X reaches through the schemas: the closure of X "
            "under the dependencies that hold within some schema Ri.\n"
            "#1 (line 4): A -> C\n"
            "  Z = {A}\n"
            "  Missing: {C}\n"
            "... and 2 more lost dependencies.\n"
            "\n");
  // The line breaks and the next heading are part of the search, which pins the note to the end of
  // the growth tables.
  EXPECT_NE(text.find("\nThe Z-growth is shown for the first 1 of the 3 lost dependencies.\n\nWhat each schema enforces\n"),
            std::string::npos)
      << text;
}

// A preserved input has no lost list and no Z-growth: the verdict is followed
// directly by the three answers about the decomposition.
TEST(ExplanationReportTest, PreservedInputGivesNoLostListButTheDecompositionAnswers) {
  // C -> A fits in no single schema, yet it is preserved through B, so this input is more than a
  // case of embedded dependencies. The prefix runs up to the schema section, so a lost list or
  // growth table printed before it would fail the comparison.
  const std::string text = report("A, B\nB, C\n\nA -> B\nB -> C\nC -> A\n", ExplainTextOptions{});
  EXPECT_EQ(text.substr(0, text.find("What each schema enforces")),
            "Input diagnostics: none\n\nDependency-preserving (the output file says \"fuggosegorzo\")\n\n");
  EXPECT_NE(text.find("Nothing to repair: every dependency is preserved.\n"), std::string::npos) << text;
  // The schemas share B, and B -> C makes B determine all of {B, C}, which is why the join is
  // lossless.
  EXPECT_NE(text.find("The join is lossless"), std::string::npos) << text;
}
