// Tests of the tokenizer, the line conventions and the echo: every case
// compares the whole output the tool writes for an input text.
#include "reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis.h"
#include "echo.h"
#include "test_util.h"

namespace {

// Runs the reader and the reference verdict over `input` and returns the
// whole output text; also checks that beolvas echoes the same bytes.
std::string output_for(const std::string& input) {
  // beolvas fills r and f and writes its echo to `reference`; megoriz then reads the filled sets
  // and appends the verdict to the same stream. The two calls can't be swapped.
  Decomposition r;
  DependencyList f;
  std::istringstream in(input);
  std::ostringstream reference;
  beolvas(in, r, f, reference);
  megoriz(r, f, reference);

  std::ostringstream fast;
  // The verdict passed in comes from the sets beolvas filled, so parse_text contributes just the
  // echo. A difference between the two streams therefore points at the echo or at how the verdict
  // is written out.
  write_output(parse_text(input), preserves_reference(r, f), fast);
  EXPECT_EQ(fast.str(), reference.str()) << "echo of beolvas and write_output differ";
  return fast.str();
}

// Returns the bytes of a literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  // N counts the terminating NUL the compiler adds, hence N - 1. Passing the length keeps inner
  // NULs: built from the pointer alone, "A\0B" would end after A.
  return std::string(literal, N - 1);
}

}  // namespace

// A separator closes the token before it and does not open another one at the end of the text. So
// "A,B," gives two tokens, "," gives one empty token and "" gives none.
TEST(KiszedTest, TakesTokensUpToTheSeparator) {
  const struct {
    const char* text;
    const char* separator;
    std::vector<std::string> tokens;
  } cases[] = {
      {"A,B", ",", {"A", "B"}},
      {"A,,B", ",", {"A", "", "B"}},
      {",A", ",", {"", "A"}},
      {"A,B,", ",", {"A", "B"}},
      {",", ",", {""}},
      {"", ",", {}},
      {"A->B->C", "->", {"A", "B", "C"}},
      {"->", "->", {""}},
  };
  for (const auto& c : cases) {
    // Kiszed takes what it has read off the front of `text`, which is how the loop below ends. It
    // works on this local view, so c.text stays whole for the failure messages.
    std::string_view text = c.text;
    // A marker value that shows whether a failing call writes to `token`.
    std::string_view token = "unchanged";
    std::vector<std::string> got;
    while (Kiszed(text, token, c.separator)) got.emplace_back(token);
    EXPECT_EQ(got, c.tokens) << c.text;
    // With no tokens the very first call returns false, so the marker must still be there. In the
    // other cases successful calls have overwritten it.
    if (c.tokens.empty()) {
      EXPECT_EQ(token, "unchanged") << c.text;
    }
  }
}

// The tab survives, and so do the order and the repeated A: sorting and dropping duplicates happen
// later, when the names become a set.
TEST(SzokoznelkulTest, RemovesOnlySpaces) {
  std::string line = "  C ,A,\t B,A  ";
  szokoznelkul(line);
  EXPECT_EQ(line, "C,A,\tB,A");
}

// The expected output is one line per schema, a blank line, one line per dependency, a blank line
// and the verdict with no line end. For "A->B->C" the left side is A and the right side is the
// single name "B->C"; no schema holds that name, so the dependency is lost and the verdict is "nem
// fuggosegorzo".
TEST(ReaderTest, WholeOutputTable) {
  const struct {
    const char* name;
    // Held as std::string because one case has a NUL inside, which a plain char pointer would cut
    // off. Some literals are split after a hex escape, as in "\x1a" "B->C", because B is a hex
    // digit and would otherwise be read as part of the escape.
    std::string input;
    std::string output;
  } cases[] = {
      {"worked example", "A, B\nB, C\n\nA -> B\nB -> C\nC -> A\n",
       "A, B\r\nB, C\r\n\r\nA -> B\r\nB -> C\r\nC -> A\r\n\r\nfuggosegorzo"},
      {"spaces, order and duplicates", "  C ,A,  B,A\n\n", "A, B, C\r\n\r\n\r\nfuggosegorzo"},
      {"line of spaces is an empty schema", "A\n   \nB\n\n", "A\r\n\r\nB\r\n\r\n\r\nfuggosegorzo"},
      {"empty names", "A,,B\n,A,B\nA,B,\n,\n\n", ", A, B\r\n, A, B\r\nA, B\r\n\r\n\r\n\r\nfuggosegorzo"},
      {"sides without arrow or empty", "A,B\n\nA,B\n->B\nA->\n",
       "A, B\r\n\r\nA, B -> \r\n -> B\r\nA -> \r\n\r\nfuggosegorzo"},
      {"only the first arrow splits", "A\n\nA->B->C\n", "A\r\n\r\nA -> B->C\r\n\r\nnem fuggosegorzo"},
      {"spaces inside the arrow", "A,B\n\nA - > B\n", "A, B\r\n\r\nA -> B\r\n\r\nfuggosegorzo"},
      {"empty and blank dependency lines", "A\n\n\n  \nA->A\n\n\n",
       "A\r\n\r\n -> \r\nA -> A\r\n -> \r\n -> \r\n\r\nfuggosegorzo"},
      {"no separator: dependencies read as schemas", "A,B\nA->B\n", "A, B\r\nA->B\r\n\r\n\r\nfuggosegorzo"},
      {"empty input", "", "\r\n\r\nfuggosegorzo"},
      {"ends after the schemas", "A\nB", "A\r\nB\r\n\r\n\r\nfuggosegorzo"},
      {"first line empty", "\nA->B", "\r\nA -> B\r\n\r\nnem fuggosegorzo"},
      {"last line without line feed", "A,B\n\nA->B", "A, B\r\n\r\nA -> B\r\n\r\nfuggosegorzo"},
      {"CR LF line ends", "A, B\r\nB, C\r\n\r\nA -> B\r\nC -> A\r\n",
       "A, B\r\nB, C\r\n\r\nA -> B\r\nC -> A\r\n\r\nnem fuggosegorzo"},
      {"only one CR dropped", "A\r\r\n\r\n", "A\r\r\n\r\n\r\nfuggosegorzo"},
      {"CR as the last byte stays", "A\n\nA->B\r", "A\r\n\r\nA -> B\r\r\n\r\nnem fuggosegorzo"},
      {"lone CR is a byte of a name", "A\rB\n\n", "A\rB\r\n\r\n\r\nfuggosegorzo"},
      {"byte 26 ends the input", "A,B\n\nA->B\n\x1a" "B->C\n", "A, B\r\n\r\nA -> B\r\n\r\nfuggosegorzo"},
      {"byte 26 mid-line", "A,B\x1a,C\n", "A, B\r\n\r\n\r\nfuggosegorzo"},
      {"tab is part of a name", "A,\tB\n\n", "\tB, A\r\n\r\n\r\nfuggosegorzo"},
      {"NUL and high bytes", bytes("A\0B,\xff\n\n"), bytes("A\0B, \xff\r\n\r\n\r\nfuggosegorzo")},
      {"byte order of names", "a,B,A10,A2\n\n", "A10, A2, B, a\r\n\r\n\r\nfuggosegorzo"},
      {"empty name on the left differs from nothing", ",\n\n,->B\n", "\r\n\r\n -> B\r\n\r\nnem fuggosegorzo"},
      {"byte-order mark at the start is skipped", "\xEF\xBB\xBF" "A,B\n\nA->B\n",
       "A, B\r\n\r\nA -> B\r\n\r\nfuggosegorzo"},
      {"byte-order mark alone is empty input", "\xEF\xBB\xBF", "\r\n\r\nfuggosegorzo"},
      {"byte-order mark before the separating line", "\xEF\xBB\xBF\r\nA->B", "\r\nA -> B\r\n\r\nnem fuggosegorzo"},
      {"a second mark is part of a name", "\xEF\xBB\xBF\xEF\xBB\xBF" "A\n\n",
       "\xEF\xBB\xBF" "A\r\n\r\n\r\nfuggosegorzo"},
      {"part of a mark is part of a name", "\xEF\xBB" "A\n\n", "\xEF\xBB" "A\r\n\r\n\r\nfuggosegorzo"},
      {"mark after a space is part of a name", " \xEF\xBB\xBF" "A\n\n", "\xEF\xBB\xBF" "A\r\n\r\n\r\nfuggosegorzo"},
  };
  for (const auto& c : cases) EXPECT_EQ(output_for(c.input), c.output) << c.name;
}

// The name table's key decides only where names sit in the table, never the
// ids: an input of thousands of names (the table grows several times, names
// longer than a slot's inline bytes, names equal in their first bytes, names
// repeated within a line and across lines) reads the same under every key.
TEST(ReaderTest, NameKeyChangesNothingButTheTable) {
  std::string text;
  for (int line = 0; line < 300; ++line) {
    for (int k = 0; k < 12; ++k) {
      text += (k % 3 == 0 ? "SharedPrefixOfTwentyBytes" : "n") + std::to_string(line * 7 + k * 13) + ",";
    }
    text += "n0,n0\n";
  }
  text += "\n";
  // These lines follow the blank line, so they are read as dependencies. The name x first appears
  // here, after the schemas have been read.
  for (int line = 0; line < 200; ++line) text += "n" + std::to_string(line) + ",x->n" + std::to_string(line * 3) + "\n";
  const ParsedInput expected = parse_input(std::vector<char>(text.begin(), text.end()), 0);
  // Guards the test's own premise: with few names the table would not have to grow and the
  // comparison below would show little.
  ASSERT_GT(expected.names.size(), 2000u);
  for (std::uint64_t key : {std::uint64_t{1}, ~std::uint64_t{0}, std::uint64_t{0x9e3779b97f4a7c15}}) {
    const ParsedInput got = parse_input(std::vector<char>(text.begin(), text.end()), key);
    EXPECT_EQ(got.names, expected.names) << key;
    // Pointers avoid copying the lists. Both members are compared because equal ids could still be
    // cut into lists at different places, which shows in `starts`. Equal names, checked just
    // above, make equal ids mean the same attributes.
    for (const auto& [a, b] : {std::pair{&got.schemas, &expected.schemas}, std::pair{&got.lhs, &expected.lhs},
                               std::pair{&got.rhs, &expected.rhs}}) {
      EXPECT_EQ(a->ids, b->ids) << key;
      EXPECT_EQ(a->starts, b->starts) << key;
    }
  }
}
