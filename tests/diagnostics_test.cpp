// Tests of the input diagnostics: one input per kind of finding with the
// whole list it must give, inputs that must give none (the worked example and
// the real workloads), the cap, and the words of every finding.
#include "diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "finding_text.h"
#include "test_util.h"

namespace {

// Writes each finding as "line kind [text] => [suggestion]", visible_text
// applied, one per line, and the number omitted if any.
std::string findings_text(const std::string& input, const DiagnosticsOptions& options = DiagnosticsOptions{}) {
  const Diagnostics d = diagnose_text(input, options);
  std::string out;
  for (const Finding& f : d.findings) {
    out += std::to_string(f.line) + " " + finding_kind_id(f.kind) + " [" + visible_text(f.text) + "]";
    if (!f.suggestion.empty()) out += " => [" + visible_text(f.suggestion) + "]";
    out += "\n";
  }
  if (d.omitted > 0) out += "+" + std::to_string(d.omitted) + "\n";
  return out;
}

}  // namespace

TEST(DiagnoseTest, OneInputPerKind) {
  const struct {
    const char* name;
    const char* input;
    const char* findings;
  } cases[] = {
      {"empty input", "", "1 empty-input [\"\"]\n"},
      {"only empty lines", "\n\n\n", "1 empty-input [\"\"]\n"},
      {"no empty line: everything is a schema", "A,B\nB,C\n", "3 no-dependency-section [\"\"]\n"},
      {"nothing after the empty line", "A,B\n\n", "2 no-dependency-section [\"\"]\n"},
      {"missing empty line before the dependencies", "A,B\nB,C\nA->B\n",
       "3 arrow-in-schema [A->B]\n4 no-dependency-section [\"\"]\n"},
      {"an arrow with a space inside in a schema line", "A,B\nA - > B\n\nA->B\n", "2 arrow-in-schema [A - > B]\n"},
      {"dependencies typed before the schemas", "A->B\n\nA,B\n",
       "1 arrow-in-schema [A->B]\n3 dependency-without-arrow [A,B]\n"},
      {"a hyphen for the arrow", "A,B\n\nA - B\n", "3 dependency-without-arrow [A - B] => [A -> B]\n"},
      {"no arrow and no guess", "A,B\n\nA B\n", "3 dependency-without-arrow [A B]\n"},
      {"a second arrow", "A,B,C\n\nA->B->C\n", "3 second-arrow [B->C]\n"},
      {"a Unicode arrow in a dependency", "A,B\n\nA \xE2\x86\x92 B\n",
       "3 unicode-arrow [A \xE2\x86\x92 B] => [A -> B]\n"},
      {"a double arrow beside an ASCII one", "A,B,C\n\nA->B\xE2\x87\x92" "C\n",
       "3 unicode-arrow [B\xE2\x87\x92" "C] => [B -> C]\n"},
      {"a textbook schema R1(A, B, C)", "R1(A, B, C)\n\nA->B\n",
       "1 other-notation [C)] => [C]\n1 other-notation [R1(A] => [A]\n3 not-in-any-schema [A]\n"},
      {"braces and a semicolon", "{A;B}\n\nA->B\n", "1 other-notation [{A;B}] => [A, B]\n3 not-in-any-schema [A]\n"
                                                    "3 not-in-any-schema [B]\n"},
      {"a tab between names", "A\tB\n\nA->B\n",
       "1 tab [A<TAB>B] => [A, B]\n3 not-in-any-schema [A]\n3 not-in-any-schema [B]\n"},
      {"a non-breaking space after a name", "A\xC2\xA0,B\n\nA->B\n",
       "1 unicode-space [A<U+00A0>] => [A]\n3 not-in-any-schema [A]\n"},
      {"a zero-width space", "A,B\n\nA->\xE2\x80\x8B" "B\n", "3 unicode-space [<U+200B>B] => [B]\n"},
      {"a CR left by mixed line ends", "A,B\r\r\n\nA->B\n", "1 carriage-return [B<CR>] => [B]\n3 not-in-any-schema [B]\n"},
      {"a CR-only line end joins two lines", "A,B\rB,C\n\nA->C\n", "1 carriage-return [B<CR>B] => [BB]\n"},
      {"two commas in a row", "A,,B\n\nA->B\n", "1 empty-name [A,,B] => [A, B]\n"},
      {"a comma before the first name", "A,B\n\n,A->B\n", "3 empty-name [,A->B] => [A -> B]\n"},
      {"letters run together", "A,B,C\n\nAB->C\n", "3 concatenated-names [AB] => [A, B]\n"},
      {"letters run together by a space", "A,B,C\n\nA B->C\n", "3 concatenated-names [AB] => [A, B]\n"},
      {"letter case", "A,B\n\na->B\n", "3 case-variant [a] => [A]\n"},
      {"an attribute in no schema", "A,B\n\nA->Q\n", "3 not-in-any-schema [Q]\n"},
      {"a name in no schema with a BOM and CR LF line ends", "\xEF\xBB\xBF" "A,B\r\n\r\nA->Q\r\n",
       "3 not-in-any-schema [Q]\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(findings_text(c.input), c.findings) << c.name;
}

TEST(DiagnoseTest, InputsAsMeantGiveNone) {
  const char* const inputs[] = {
      "A, B\nB, C\n\nA -> B\nB -> C\nC -> A\n",          // the worked example
      "A,B\r\nB,C\r\n\r\nA->B\r\n",                      // CR LF line ends
      "A,B\n\n\n\nA->B\n",                               // several empty lines between the sections
      "A,B\n\nA - > B\n",                                // spaces inside the arrow, which the reader drops
      "A,B\n\n->B\nA->\n\n",                             // empty sides and an empty dependency line
      "Street, Zip\nCity, Zip\n\nCity, Street -> Zip\nZip -> City\n",
      "AB,A1,A10\n\nAB->A1\n",                           // multi-letter names that are no letters' join
      "A,B\n\nA->B\x1A" "C\xE2\x86\x92\n",               // a byte 26 ends the input
  };
  for (const char* input : inputs) EXPECT_EQ(findings_text(input), "") << input;
}

// The real workloads beside the project, when it is checked out with them.
// bridges-3nf-drop0 drops the only schema holding column1, so column1 is
// rightly in no schema; it is the reason its dependencies are lost.
TEST(DiagnoseTest, RealWorkloadsGiveNone) {
  const std::filesystem::path folder = FDPRESERVE_WORKLOADS_DIR;
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no workloads folder " << folder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    const std::string expected =
        entry.path().filename() == "bridges-3nf-drop0.txt" ? "165 not-in-any-schema [column1]\n" : "";
    EXPECT_EQ(findings_text(read_file(entry.path())), expected) << entry.path();
  }
  EXPECT_GT(files, 0);
}

TEST(DiagnoseTest, ListsTheFirstFindingsAndCountsTheRest) {
  DiagnosticsOptions options;
  options.max_findings = 2;
  EXPECT_EQ(findings_text("A,B\n\nA->Q\nA->R\nA->S\nA->T\n", options),
            "3 not-in-any-schema [Q]\n4 not-in-any-schema [R]\n+2\n");
  options.max_findings = 0;
  EXPECT_EQ(findings_text("A,B\n\nA->Q\n", options), "+1\n");
}

TEST(DiagnoseTest, CutsLongTextsAtACharacter) {
  DiagnosticsOptions options;
  options.max_text_bytes = 4;
  // The cut would split the three bytes of the arrow; it goes before it.
  EXPECT_EQ(findings_text("A,B\n\nAAA\xE2\x86\x92" "B\n", options),
            "3 unicode-arrow [AAA\xE2\x80\xA6] => [AAA \xE2\x80\xA6]\n");
}

TEST(DiagnoseTest, GivesTheLineOfTheFirstDependency) {
  EXPECT_EQ(diagnose_text("A,B\n\n\nA->B\n").first_dependency_line, 4u);
  EXPECT_EQ(diagnose_text("A,B\n\n").first_dependency_line, 0u);
}

TEST(VisibleTextTest, ShowsWhatCannotBeSeen) {
  const struct {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"", "\"\""},
      {"A\tB\r", "A<TAB>B<CR>"},
      {"A\xC2\xA0" "B", "A<U+00A0>B"},
      {"\xE3\x80\x80", "<U+3000>"},
      {"\x01" "A\x7F", "<U+0001>A<U+007F>"},
      {"\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91", "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91"},
      {"\xFF" "A", "\xFF" "A"},  // not UTF-8: passed through
  };
  for (const auto& c : cases) EXPECT_EQ(visible_text(c.bytes), c.shown) << c.bytes;
}

// Every kind has its words in both languages, and the words quote the text.
TEST(DescribeFindingTest, EveryKindHasBothLanguages) {
  for (int k = 0; k <= static_cast<int>(FindingKind::kNotInAnySchema); ++k) {
    Finding f;
    f.kind = static_cast<FindingKind>(k);
    f.line = 3;
    f.text = "A\tB";
    f.suggestion = "A, B";
    const FindingText en = describe_finding(f, Language::kEnglish);
    const FindingText hu = describe_finding(f, Language::kHungarian);
    const std::string id = finding_kind_id(f.kind);
    EXPECT_FALSE(en.meaning.empty() || en.advice.empty() || hu.meaning.empty() || hu.advice.empty()) << id;
    EXPECT_NE(en.meaning, hu.meaning) << id;
    EXPECT_NE(en.advice, hu.advice) << id;
    if (f.kind != FindingKind::kEmptyInput && f.kind != FindingKind::kNoDependencySection) {
      EXPECT_NE(en.meaning.find("\"A<TAB>B\""), std::string::npos) << id << ": " << en.meaning;
      EXPECT_NE(hu.meaning.find("\"A<TAB>B\""), std::string::npos) << id << ": " << hu.meaning;
    }
  }
}

TEST(DescribeFindingTest, AdviceWithAndWithoutASuggestion) {
  Finding f;
  f.kind = FindingKind::kDependencyWithoutArrow;
  f.text = "A-B";
  f.suggestion = "A -> B";
  EXPECT_EQ(describe_finding(f, Language::kEnglish).advice, "Write the arrow as the two characters ->: \"A -> B\".");
  f.suggestion.clear();
  EXPECT_EQ(describe_finding(f, Language::kEnglish).advice,
            "Write a dependency as its left side, \"->\" and its right side, such as A, B -> C.");
  EXPECT_EQ(line_label(12, Language::kHungarian), "12. sor:");
  EXPECT_EQ(omitted_findings_note(0, Language::kEnglish), "");
  EXPECT_EQ(omitted_findings_note(1, Language::kEnglish), "... and 1 more finding.");
}
