// Tests of the text and the JSON of the three answers: whole texts of
// textbook inputs in both languages, the budget messages, and the JSON of
// one input byte for byte.
#include "decomposition_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "decomposition_json.h"
#include "test_util.h"

namespace {

// City, Street -> Zip fits in neither schema and is lost, yet the join is lossless. One short
// input therefore leads both to a real repair and to a chase that succeeds.
constexpr const char* kCityStreetZip = "Street,Zip\nCity,Zip\n\nCity,Street->Zip\nZip->City\n";

// Without `options` the default budgets apply, so a test passes its own only to force a budget
// message.
std::string text_of(const std::string& input_text, Language language,
                    const DecompositionOptions& options = DecompositionOptions{}) {
  const ParsedInput input = parse_text(input_text);
  std::ostringstream out;
  write_decomposition_text(input, out, language, options);
  return out.str();
}

}  // namespace

TEST(DecompositionTextTest, CityStreetZipInEnglish) {
  // Columns stand in name order, so City comes first although the input names Street first. Both
  // rows hold a under Zip, so Zip -> City makes their City cells equal, and the known a replaces
  // b1. That fills row R1 and the chase ends after one step. The two-schema test agrees: {Zip}+ =
  // {City, Zip} contains R2.
  EXPECT_EQ(text_of(kCityStreetZip, Language::kEnglish),
            "What each schema enforces\n"
            "These are the dependencies that can be checked inside each schema on its own: a minimal cover of the "
            "projection of the dependencies onto it.\n"
            "R1 = {Street, Zip}: none\n"
            "R2 = {City, Zip}:\n"
            "  Zip -> City\n"
            "\n"
            "Repair\n"
            "A repair adds schemas so that every dependency is preserved again; none of the added schemas can be left "
            "out.\n"
            "  add {City, Street, Zip}: preserves City, Street -> Zip\n"
            "The repaired input, ready to check:\n"
            "  Street, Zip\n"
            "  City, Zip\n"
            "  City, Street, Zip\n"
            "\n"
            "  City, Street -> Zip\n"
            "  Zip -> City\n"
            "\n"
            "Lossless join\n"
            "Whether joining the schemas gives back exactly the original relation, with no spurious rows; decided by "
            "the chase on the tableau.\n"
            "Two-schema test: R1 ∩ R2 = {Zip}, {Zip}+ = {City, Zip}, which contains R2.\n"
            "Tableau (a: the row's known value, bN: an unknown value first made up in row N):\n"
            "      City  Street  Zip\n"
            "  R1  b1    a       a\n"
            "  R2  a     b2      a\n"
            "Step 1: Zip -> City\n"
            "      City  Street  Zip\n"
            "  R1  a     a       a\n"
            "  R2  a     b2      a\n"
            "The join is lossless: row R1 holds a in every column.\n");
}

TEST(DecompositionTextTest, LossyJoinInHungarian) {
  // The rows hold a and b2 under A, so A -> B never applies and the text shows no step. b1 and b2
  // both stay, which leaves no full row. A -> B lies within R1, so there is nothing to repair.
  EXPECT_EQ(text_of("A,B\nB,C\n\nA->B\n", Language::kHungarian),
            "Amit az egyes sémák maguk biztosítanak\n"
            "Ezek azok a függőségek, amelyek egy-egy sémán belül ellenőrizhetők: a függőségek sémára vett "
            "vetületének minimális fedése.\n"
            "R1 = {A, B}:\n"
            "  A -> B\n"
            "R2 = {B, C}: nincs\n"
            "\n"
            "Javítás\n"
            "A javítás sémákat ad a felbontáshoz, hogy újra minden függőség megmaradjon; a hozzáadottak közül egyik "
            "sem hagyható el.\n"
            "Nincs mit javítani: minden függőség megmarad.\n"
            "\n"
            "Veszteségmentes összekapcsolás\n"
            "Visszaadja-e a sémák természetes összekapcsolása pontosan az eredeti relációt, fölös sorok nélkül; a "
            "tábla üldözésével (chase) dől el.\n"
            "Kétsémás teszt: R1 ∩ R2 = {B}, {B}+ = {B}, amely sem R1-et, sem R2-t nem tartalmazza.\n"
            "Tábla (a: a sor ismert értéke, bN: az N. sorban bevezetett ismeretlen érték):\n"
            "      A   B  C\n"
            "  R1  a   a  b1\n"
            "  R2  b2  a  a\n"
            "Az összekapcsolás veszteséges: egyik sorban sincs minden oszlopban a.\n");
}

TEST(DecompositionTextTest, BudgetMessages) {
  // Each limit is set just below what the input needs: {A, B} has two dependencies to show, A -> C
  // is lost and needs a candidate, and the tableau has 2 rows of 3 columns, 6 cells against 1.
  DecompositionOptions tiny;
  tiny.projection.max_shown = 1;
  tiny.repair.max_candidates = 0;
  tiny.chase.max_shown_cells = 1;
  const std::string truncated = text_of("A,B\nC\n\nA->B\nB->A\nA->C\n", Language::kEnglish, tiny);
  // The searched text runs on to "R2", which proves that B -> A is not listed after the first
  // dependency.
  EXPECT_NE(truncated.find("R1 = {A, B}: more than 1 dependencies; shown: the first 1\n  A -> B\nR2"), std::string::npos)
      << truncated;
  EXPECT_NE(truncated.find("\nToo large to repair within the budget.\n"), std::string::npos) << truncated;
  // Message and verdict are searched as one string, so a tableau printed between them would fail
  // the test. The limit on shown cells hides the table but does not stop the chase from deciding.
  EXPECT_NE(truncated.find("\nThe tableau is too large to show; only the verdict is given.\n"
                           "The join is lossy: no row holds a in every column.\n"),
            std::string::npos)
      << truncated;

  // One candidate is enough to find the added schema. The repaired input would take 3 schema
  // lines, a blank line and 2 dependency lines, 6 against a limit of 5, so a hint stands in its
  // place.
  tiny.repair.max_candidates = 1;
  tiny.max_text_input_lines = 5;  // the repaired city-street-zip has 6
  const std::string short_text = text_of(kCityStreetZip, Language::kEnglish, tiny);
  EXPECT_NE(short_text.find("  add {City, Street, Zip}: preserves City, Street -> Zip\n"
                            "To check the repair, add these schemas to the input after its last schema line.\n\n"),
            std::string::npos)
      << short_text;

  tiny.repair.max_candidates = 0;
  // Even {C}, a single attribute with nothing to list, must then be reported as too large. Unlike
  // the limits on what is shown, the limits on work leave the answer itself undecided.
  tiny.projection.work_per_schema = 1;
  tiny.chase.work = 1;
  // Three schemas, so that no two-schema test decides the join.
  const std::string too_large = text_of("A,B\nC\nD\n\nA->B\nB->A\nA->C\n", Language::kEnglish, tiny);
  EXPECT_NE(too_large.find("R1 = {A, B}: too large to list\nR2 = {C}: too large to list\n"), std::string::npos)
      << too_large;
  EXPECT_NE(too_large.find("\nToo large to decide within the budget.\n"), std::string::npos) << too_large;
}

TEST(DecompositionTextTest, NoSchemas) {
  // The three headings and their explanations stay even when there is nothing to report. Without
  // dependencies nothing can be lost, and the join section gives neither a two-schema test nor a
  // verdict.
  EXPECT_EQ(text_of("", Language::kEnglish),
            "What each schema enforces\n"
            "These are the dependencies that can be checked inside each schema on its own: a minimal cover of the "
            "projection of the dependencies onto it.\n"
            "There are no schemas.\n"
            "\n"
            "Repair\n"
            "A repair adds schemas so that every dependency is preserved again; none of the added schemas can be left "
            "out.\n"
            "Nothing to repair: every dependency is preserved.\n"
            "\n"
            "Lossless join\n"
            "Whether joining the schemas gives back exactly the original relation, with no spurious rows; decided by "
            "the chase on the tableau.\n"
            "There are no schemas.\n");
}

TEST(DecompositionJsonTest, CityStreetZip) {
  const ParsedInput input = parse_text(kCityStreetZip);
  EXPECT_EQ(decomposition_json(input, answer_decomposition(input)),
            R"({"projections":[{"schema":["Street","Zip"],"state":"complete","total":0,"cover":[]},)"
            R"({"schema":["City","Zip"],"state":"complete","total":1,"cover":[{"lhs":["Zip"],"rhs":["City"]}]}],)"
            R"("repair":{"state":"repaired","lost":1,"added":[{"schema":["City","Street","Zip"],)"
            R"("lhs":["City","Street"],"rhs":["Zip"]}],"input":"Street, Zip\u000d\u000aCity, Zip\u000d\u000a)"
            R"(City, Street, Zip\u000d\u000a\u000d\u000aCity, Street -> Zip\u000d\u000aZip -> City\u000d\u000a"},)"
            R"("join":{"state":"lossless","full_row":0,"columns":["City","Street","Zip"],"shown":true,)"
            R"("steps_truncated":false,"initial":[["b1","a","a"],["a","b2","a"]],)"
            R"("steps":[{"dependency":1,"lhs":["Zip"],"rhs":["City"],"rows":[["a","a","a"],["a","b2","a"]]}],)"
            R"("two_schemas":{"intersection":["Zip"],"closure":["City","Zip"],"determines_first":false,)"
            R"("determines_second":true}}})");
}

TEST(DecompositionJsonTest, NamesAreEscapedAndStatesNamed) {
  DecompositionOptions tiny;
  tiny.repair.max_candidates = 1;
  tiny.max_text_input_lines = 5;  // the repaired city-street-zip has 6
  // The other budgets keep their defaults here, so the hint is seen to depend on these two limits
  // alone.
  const std::string short_text = text_of(kCityStreetZip, Language::kEnglish, tiny);
  EXPECT_NE(short_text.find("  add {City, Street, Zip}: preserves City, Street -> Zip\n"
                            "To check the repair, add these schemas to the input after its last schema line.\n\n"),
            std::string::npos)
      << short_text;

  tiny.repair.max_candidates = 0;
  tiny.projection.work_per_schema = 1;
  tiny.chase.max_shown_cells = 0;
  const ParsedInput input = parse_text("q\"\\,t\tx\n\nq\"\\->t\tx\n");
  const std::string json = decomposition_json(input, answer_decomposition(input, tiny));
  // A single schema gives one row with a in each column, hence lossless without a step, and
  // "two_schemas" is null. The hidden tableau leaves "columns" and "initial" empty, with "shown"
  // false to tell why.
  EXPECT_EQ(json,
            R"({"projections":[{"schema":["q\"\\","t\u0009x"],"state":"too_large","total":0,"cover":[]}],)"
            R"("repair":{"state":"not_needed","lost":0,"added":[],"input":""},)"
            R"("join":{"state":"lossless","full_row":0,"columns":[],"shown":false,"steps_truncated":false,)"
            R"("initial":[],"steps":[],"two_schemas":null}})");
}

// F = {Ai -> Ci, Bi -> Ci, C1..Cn -> D}: the projection onto {A1..An, B1..Bn,
// D} has 2^n dependencies, and every subset of {C1..Cn} is a free set. With
// the default budgets the text says so instead of running for hours.
TEST(DecompositionTextTest, WideSchemaWithExponentialProjectionEndsInBudgetMessages) {
  // At n = 30 the projection would have 2^30 dependencies, over a billion, so the test can end
  // only if the work limits cut in.
  const int n = 30;
  const std::string text = text_of(exponential_projection_input(n, CSchema::kIncluded), Language::kEnglish);
  // In byte order C1 opens R2 and C9 closes it, because C10 to C30 sort before C9; D closes R1 in
  // the same way.
  EXPECT_NE(text.find("D}: too large to list\nR2 = {C1, "), std::string::npos) << text;
  EXPECT_NE(text.find("C9}: too large to list\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Two-schema test: R1 ∩ R2 = {}, {}+ = {}, which contains neither R1 nor R2.\n"),
            std::string::npos)
      << text;
  // The schemas share no attribute, so the two rows agree on no left side and the chase ends at
  // once, well within its budget.
  EXPECT_NE(text.find("The join is lossy: no row holds a in every column.\n"), std::string::npos) << text;
}

TEST(DecompositionTextTest, TableauColumnsAlignForAccentedNames) {
  const std::string text = text_of("Név,Város\nVáros,Irsz\n\nNév->Város\n", Language::kEnglish);
  // Widths must count characters, not bytes: Név is 3 characters but 4 bytes in UTF-8. Padding by
  // bytes would put one more space after each a in that column.
  EXPECT_NE(text.find("      Irsz  Név  Város\n"
                      "  R1  b1    a    a\n"
                      "  R2  a     b2   a\n"),
            std::string::npos)
      << text;
}
