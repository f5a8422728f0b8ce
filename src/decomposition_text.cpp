// Plain-text rendering of the three further answers, with the sentences in
// English and Hungarian side by side in one table of phrases.
#include "decomposition_text.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Id = std::uint32_t;

// Every phrase of the text in one language.
struct Phrases {
  // The two tables below fill these fields by position, and all of them have the same type. A
  // phrase added or moved here must be added or moved at the same place in both tables, or the
  // text shows the wrong sentence without a compile error.
  const char* enforces_title;
  const char* enforces_meaning;
  const char* none;
  const char* more_than;       // followed by N
  const char* dependencies_shown;  // "; shown: the first "
  const char* too_large_to_list;
  const char* no_schemas;
  const char* repair_title;
  const char* repair_meaning;
  const char* nothing_to_repair;
  const char* repair_too_large;
  const char* repair_unverified;
  const char* add;
  const char* preserves;
  const char* repaired_input;
  const char* repaired_input_too_long;
  const char* join_title;
  const char* join_meaning;
  const char* two_schema_test;
  // Followed by R1 or R2 and a full stop, whereas the next phrase needs only the full stop.
  const char* closure_holds;
  const char* closure_holds_neither;
  const char* tableau;
  const char* step;
  const char* steps_not_shown;
  const char* more_steps;
  // Ends in "R" because the row number follows directly, and lossless_end then finishes the
  // sentence.
  const char* lossless;
  const char* lossless_end;
  const char* lossy;
  const char* join_too_large;
};

// Phrases that surround a number or a set carry their own spaces and punctuation, since the
// writers add none between the parts.
constexpr Phrases kEnglish = {
    "What each schema enforces",
    "These are the dependencies that can be checked inside each schema on its own: a minimal cover of the "
    "projection of the dependencies onto it.",
    "none",
    "more than ",
    " dependencies; shown: the first ",
    "too large to list",
    "There are no schemas.",
    "Repair",
    "A repair adds schemas so that every dependency is preserved again; none of the added schemas can be left out.",
    "Nothing to repair: every dependency is preserved.",
    "Too large to repair within the budget.",
    "The proposed schemas did not pass the check, so none are proposed.",
    "add ",
    ": preserves ",
    "The repaired input, ready to check:",
    "To check the repair, add these schemas to the input after its last schema line.",
    "Lossless join",
    "Whether joining the schemas gives back exactly the original relation, with no spurious rows; decided by the "
    "chase on the tableau.",
    "Two-schema test: ",
    ", which contains ",
    ", which contains neither R1 nor R2",
    "Tableau (a: the row's known value, bN: an unknown value first made up in row N):",
    "Step ",
    "The tableau is too large to show; only the verdict is given.",
    "Further steps are not shown.",
    "The join is lossless: row R",
    " holds a in every column.",
    "The join is lossy: no row holds a in every column.",
    "Too large to decide within the budget.",
};

// Same order as kEnglish. The sentences are cut where the number or set goes in, so each language
// can place its words freely around it.
constexpr Phrases kHungarian = {
    "Amit az egyes sémák maguk biztosítanak",
    "Ezek azok a függőségek, amelyek egy-egy sémán belül ellenőrizhetők: a függőségek sémára vett vetületének "
    "minimális fedése.",
    "nincs",
    "több mint ",
    " függőség; látható: az első ",
    "túl nagy a felsoroláshoz",
    "Nincsenek sémák.",
    "Javítás",
    "A javítás sémákat ad a felbontáshoz, hogy újra minden függőség megmaradjon; a hozzáadottak közül egyik sem "
    "hagyható el.",
    "Nincs mit javítani: minden függőség megmarad.",
    "A keretek között túl nagy a javításhoz.",
    "A javasolt sémák nem mentek át az ellenőrzésen, ezért nincs javaslat.",
    "hozzáadandó ",
    ": megőrzi: ",
    "A javított bemenet, ellenőrzésre készen:",
    "A javítás ellenőrzéséhez ezeket a sémákat a bemenet utolsó sémasora után kell beírni.",
    "Veszteségmentes összekapcsolás",
    "Visszaadja-e a sémák természetes összekapcsolása pontosan az eredeti relációt, fölös sorok nélkül; a tábla "
    "üldözésével (chase) dől el.",
    "Kétsémás teszt: ",
    ", amely tartalmazza: ",
    ", amely sem R1-et, sem R2-t nem tartalmazza",
    "Tábla (a: a sor ismert értéke, bN: az N. sorban bevezetett ismeretlen érték):",
    "Lépés ",
    "A tábla túl nagy a megjelenítéshez; csak az eredmény látható.",
    "A további lépések nem látszanak.",
    "Az összekapcsolás veszteségmentes: az R",
    " sor minden oszlopában a áll.",
    "Az összekapcsolás veszteséges: egyik sorban sincs minden oszlopban a.",
    "A keretek között túl nagy az eldöntéshez.",
};

// Writes "{A, B}" for the ids [begin, end).
void write_set(const ParsedInput& input, const Id* begin, const Id* end, std::ostream& out) {
  out << '{';
  for (const Id* a = begin; a != end; ++a) {
    if (a != begin) out << ", ";
    out << input.names[*a];
  }
  out << '}';
}

void write_set(const ParsedInput& input, const std::vector<Id>& ids, std::ostream& out) {
  write_set(input, ids.data(), ids.data() + ids.size(), out);
}

// Writes "A, B -> C" for the ids of both sides.
void write_dependency(const ParsedInput& input, const std::vector<Id>& lhs, const std::vector<Id>& rhs,
                      std::ostream& out) {
  for (std::size_t k = 0; k < lhs.size(); ++k) out << (k ? ", " : "") << input.names[lhs[k]];
  // With an empty left side the line starts with the arrow, as in "-> C", without a leading space;
  // otherwise it reads "A, B -> C".
  out << (lhs.empty() ? "-> " : " -> ");
  for (std::size_t k = 0; k < rhs.size(); ++k) out << (k ? ", " : "") << input.names[rhs[k]];
}

void write_schema_name(const ParsedInput& input, std::size_t j, std::ostream& out) {
  // Schemas are numbered from 1 in the text, so j = 0 is R1. The tableau rows and the two-schema
  // test use the same numbering.
  out << 'R' << j + 1 << " = ";
  write_set(input, input.schemas.begin(j), input.schemas.end(j), out);
}

void write_projections(const ParsedInput& input, const std::vector<SchemaProjection>& projections, const Phrases& p,
                       std::ostream& out) {
  out << p.enforces_title << '\n' << p.enforces_meaning << '\n';
  if (projections.empty()) out << p.no_schemas << '\n';
  for (std::size_t j = 0; j < projections.size(); ++j) {
    const SchemaProjection& projection = projections[j];
    write_schema_name(input, j, out);
    out << ':';
    // The state only decides what follows the colon. A complete list says "none" when it is empty
    // and nothing otherwise, since the dependencies themselves follow below.
    switch (projection.state) {
      case ListState::kComplete:
        if (projection.cover.empty()) out << ' ' << p.none;
        break;
      case ListState::kTruncated:
        // The number of dependencies held in the cover serves both as the lower bound and as the
        // count shown: with 50 of them the line reads "more than 50 dependencies; shown: the first
        // 50".
        out << ' ' << p.more_than << projection.cover.size() << p.dependencies_shown << projection.cover.size();
        break;
      case ListState::kTooLarge:
        out << ' ' << p.too_large_to_list;
        break;
    }
    out << '\n';
    // Runs in every state, so whatever the cover holds is printed under the line of its schema.
    for (const CoverDependency& d : projection.cover) {
      out << "  ";
      write_dependency(input, d.lhs, d.rhs, out);
      out << '\n';
    }
  }
}

void write_repair(const ParsedInput& input, const Repair& repair, std::size_t max_input_lines, const Phrases& p,
                  std::ostream& out) {
  out << p.repair_title << '\n' << p.repair_meaning << '\n';
  // Every state but kRepaired ends the section with one sentence, so the code below can rely on a
  // repair that is there to be shown.
  switch (repair.state) {
    case RepairState::kNotNeeded:
      out << p.nothing_to_repair << '\n';
      return;
    case RepairState::kTooLarge:
      out << p.repair_too_large << '\n';
      return;
    case RepairState::kUnverified:
      out << p.repair_unverified << '\n';
      return;
    case RepairState::kRepaired:
      break;
  }
  for (const AddedSchema& a : repair.added) {
    out << "  " << p.add;
    write_set(input, a.schema, out);
    out << p.preserves;
    write_dependency(input, a.lhs, a.rhs, out);
    out << '\n';
  }
  // Estimates the length before anything is rendered, so a long input costs nothing here. With 3
  // schemas, 2 added ones and 4 dependencies it is 3 + 2 + 1 + 4 = 10 lines; a length equal to the
  // limit is still written out.
  const std::size_t lines = input.schemas.size() + repair.added.size() + 1 + input.lhs.size();
  if (lines > max_input_lines) {
    out << p.repaired_input_too_long << '\n';
    return;
  }
  out << p.repaired_input << '\n';
  std::ostringstream text;
  write_repaired_input(input, repair, text);
  // Shown indented, with the line ends of the command line.
  std::string line;
  // A line is held back until its '\n' arrives, because only then is it known whether a '\r'
  // before it belongs to the line end and must go. Blank lines get no indent, so the output has no
  // trailing spaces.
  for (char c : text.str()) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out << (line.empty() ? "" : "  ") << line << '\n';
      line.clear();
    } else {
      line += c;
    }
  }
}

// Returns the width of `text` on a terminal, counting each UTF-8 character
// once (bytes 10xxxxxx continue a character).
std::size_t display_width(std::string_view text) {
  // The top two bits tell the bytes apart: "é" is C3 A9, where C3 & C0 = C0 is counted and A9 & C0
  // = 80 is not, so its width is 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Writes the tableau as a table: a header of attribute names, then one line
// per row, columns padded to their widest entry.
void write_tableau(const ParsedInput& input, const Tableau& t, std::ostream& out) {
  auto cell_text = [&](std::size_t r, std::size_t c) {
    const Id cell = t.cells[r * t.columns + c];
    return cell == 0 ? std::string("a") : "b" + std::to_string(cell);
  };
  // As wide as the longest row label, "R" plus the digits of the last row number: 12 rows give 3
  // blanks. The header uses it whole and shorter labels are padded up to it.
  const std::string row_label_blank(std::to_string(t.rows).size() + 1, ' ');
  std::vector<std::size_t> width(t.columns);
  for (std::size_t c = 0; c < t.columns; ++c) {
    width[c] = display_width(input.names[c]);
    // Cell texts are plain ASCII, so their size is their width; only the names need display_width.
    for (std::size_t r = 0; r < t.rows; ++r) width[c] = std::max(width[c], cell_text(r, c).size());
  }
  // The header and the rows share this writer, so their columns line up. `line` comes in holding
  // the label and is taken by value because it is extended here, while `entry` gives the text of a
  // column.
  auto write_line = [&](std::string line, auto entry) {
    for (std::size_t c = 0; c < t.columns; ++c) {
      const std::string text = entry(c);
      // The subtraction is unsigned and cannot wrap, because width[c] is the maximum over the very
      // texts passed in: the name and all cells of the column. Padding by size() instead would
      // shift the columns after an accented name.
      line += "  " + text + std::string(width[c] - display_width(text), ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  };
  write_line("  " + row_label_blank, [&](std::size_t c) { return std::string(input.names[c]); });
  for (std::size_t r = 0; r < t.rows; ++r) {
    const std::string label = "R" + std::to_string(r + 1);
    write_line("  " + label + std::string(row_label_blank.size() - label.size(), ' '),
               [&](std::size_t c) { return cell_text(r, c); });
  }
}

void write_two_schema_test(const ParsedInput& input, const TwoSchemaTest& t, const Phrases& p, std::ostream& out) {
  out << p.two_schema_test << "R1 ∩ R2 = ";
  write_set(input, t.intersection, out);
  // The intersection is written a second time as the start of its closure, so the line reads like
  // "R1 ∩ R2 = {B}, {B}+ = {B, C}, which contains R2."
  out << ", ";
  write_set(input, t.intersection, out);
  out << "+ = ";
  write_set(input, t.closure, out);
  if (!t.determines_first && !t.determines_second) {
    out << p.closure_holds_neither << ".\n";
    return;
  }
  // At least one of the two holds here. When both do, R1 is named, as one contained schema is
  // enough for a lossless join of two.
  out << p.closure_holds << (t.determines_first ? "R1" : "R2") << ".\n";
}

void write_join(const ParsedInput& input, const ChaseResult& join, const Phrases& p, std::ostream& out) {
  out << p.join_title << '\n' << p.join_meaning << '\n';
  // Without schemas there is nothing to join, so the section ends before the state is looked at
  // and no verdict is printed.
  if (input.schemas.size() == 0) {
    out << p.no_schemas << '\n';
    return;
  }
  // Comes before the check for kTooLarge, so the result of this test is still shown when the chase
  // ran out of its budget.
  if (join.has_two_schema_test) write_two_schema_test(input, join.two_schema_test, p, out);
  if (join.state == JoinState::kTooLarge) {
    out << p.join_too_large << '\n';
    return;
  }
  // No rows means that the tableau was not kept for display. The state is still known then, so the
  // verdict below is written in both branches.
  if (join.initial.rows > 0) {
    out << p.tableau << '\n';
    write_tableau(input, join.initial, out);
    for (std::size_t k = 0; k < join.steps.size(); ++k) {
      const ChaseStep& s = join.steps[k];
      out << p.step << k + 1 << ": ";
      // write_dependency takes vectors, so the two ranges of the input are copied for the call.
      write_dependency(input, std::vector<Id>(input.lhs.begin(s.dependency), input.lhs.end(s.dependency)),
                       std::vector<Id>(input.rhs.begin(s.dependency), input.rhs.end(s.dependency)), out);
      out << '\n';
      write_tableau(input, s.after, out);
    }
    if (join.steps_truncated) out << p.more_steps << '\n';
  } else {
    out << p.steps_not_shown << '\n';
  }
  if (join.state == JoinState::kLossless) {
    // full_row counts from 0, so 0 is written as R1, matching the row labels of the tableau.
    out << p.lossless << join.full_row + 1 << p.lossless_end << '\n';
  } else {
    out << p.lossy << '\n';
  }
}

}  // namespace

void write_decomposition_text(const ParsedInput& input, const DecompositionAnswers& answers, Language language,
                              std::ostream& out, const DecompositionOptions& options) {
  // Any language other than Hungarian gets the English phrases. The chosen table is passed on to
  // each section, so one text never mixes the two.
  const Phrases& p = language == Language::kHungarian ? kHungarian : kEnglish;
  write_projections(input, answers.projections, p, out);
  out << '\n';
  write_repair(input, answers.repair, options.max_text_input_lines, p, out);
  out << '\n';
  write_join(input, answers.join, p, out);
}

void write_decomposition_text(const ParsedInput& input, std::ostream& out, Language language,
                              const DecompositionOptions& options) {
  // The same options set the budgets of the answers and the length limit of the text.
  write_decomposition_text(input, answer_decomposition(input, options), language, out, options);
}
