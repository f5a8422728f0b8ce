// The words of every finding, in English and in Hungarian. A text is a
// template where {text} stands for the name or line concerned and {fix} for
// the suggestion, both quoted and made visible.
#include "finding_text.h"

#include <string_view>

namespace {

// One row of a language table. The pointers refer to string literals, so rows can be used by
// reference for the whole run. Each row must give all three strings: a missing initializer would
// compile as a null pointer, and fill would then build a string_view from null.
struct Templates {
  // Filled whether or not there is a usable suggestion. The letter-case row relies on this: its
  // {fix} carries the second spelling, so that kind needs a suggestion for its meaning to read
  // properly.
  const char* meaning;
  // May contain {fix}. Rows whose advice does not depend on a suggestion repeat the same words in
  // both advice fields, so the choice made in describe_finding has no effect on them.
  const char* advice;             // when there is a suggestion
  // Must not contain {fix}: it is chosen exactly when the suggestion is empty or equal to the
  // text, so the placeholder would show nothing new.
  const char* advice_without_fix;  // when there is none
};

// English texts, indexed like FindingKind.
constexpr Templates kEnglish[] = {
    {"The input is empty, so there is nothing to check: with no dependency the verdict is \"fuggosegorzo\".",
     "Write the schemas one per line (A, B, C), then an empty line, then one dependency per line (A -> B).",
     "Write the schemas one per line (A, B, C), then an empty line, then one dependency per line (A -> B)."},
    {"There is no dependency: no empty line ends the schemas, or nothing follows it, and with no dependency "
     "every decomposition is dependency-preserving.",
     "After the last schema write an empty line, then one dependency per line, such as A -> B.",
     "After the last schema write an empty line, then one dependency per line, such as A -> B."},
    {"{text} is read as a schema although it holds \"->\": the schemas end only at the first empty line, "
     "so this line is a schema whose names contain \"->\".",
     "Write the schemas first, then an empty line, then the dependencies.",
     "Write the schemas first, then an empty line, then the dependencies."},
    {"{text} has no \"->\", so it is read as a dependency with an empty right side.",
     "Write the arrow as the two characters ->: {fix}.",
     "Write a dependency as its left side, \"->\" and its right side, such as A, B -> C."},
    {"{text} is read as one name on the right side: only the first \"->\" of a line separates the sides.",
     "Write one dependency per line, such as A -> B and B -> C on two lines.",
     "Write one dependency per line, such as A -> B and B -> C on two lines."},
    {"{text} holds an arrow that this format does not read as an arrow: it is part of a name.",
     "Write the arrow as the two characters ->: {fix}.",
     "Write the arrow as the two characters ->."},
    {"{text} holds a bracket or semicolon from another notation, such as R(A, B, C) or {A, B}: it is part of "
     "the name.",
     "Write only the attribute names, separated by commas: {fix}.",
     "Write only the attribute names, separated by commas."},
    {"{text} holds a tab, which is part of the name: only ordinary spaces are ignored.",
     "Use an ordinary space or a comma instead: {fix}.",
     "Use an ordinary space or a comma instead."},
    {"{text} holds a non-breaking or other special space, as text copied from a PDF or a web page does: it is "
     "part of the name, and only ordinary spaces are ignored.",
     "Type the space again as an ordinary one, or remove it: {fix}.",
     "Type the space again as an ordinary one, or remove it."},
    {"{text} holds a carriage return (CR) that does not end a line, as a file with mixed line ends does: it is "
     "part of the name.",
     "Save the file with one kind of line end (LF, or CR LF): {fix}.",
     "Save the file with one kind of line end (LF, or CR LF)."},
    {"{text} holds an empty name: two commas in a row, or a comma at the start or end of a list, make a name "
     "with no characters.",
     "Remove the extra comma: {fix}.",
     "Remove the extra comma."},
    {"{text} is one attribute, yet each of its letters is an attribute too: only commas separate names.",
     "Did you mean {fix}?",
     "Did you mean the letters as separate names?"},
    {"{text} and {fix} differ only in letter case, and are two different attributes.",
     "Write the attribute the same way everywhere.",
     "Write the attribute the same way everywhere."},
    {"{text} appears in a dependency but in no schema.",
     "Check its spelling, or add it to the schema it belongs to.",
     "Check its spelling, or add it to the schema it belongs to."},
};

// Hungarian texts, indexed like FindingKind.
constexpr Templates kHungarian[] = {
    {"A bemenet üres, nincs mit ellenőrizni: függőség nélkül az eredmény \"fuggosegorzo\".",
     "Írja a sémákat soronként (A, B, C), utánuk egy üres sort, majd soronként egy függőséget (A -> B).",
     "Írja a sémákat soronként (A, B, C), utánuk egy üres sort, majd soronként egy függőséget (A -> B)."},
    {"Nincs egyetlen függőség sem: a sémák után nincs üres sor, vagy az üres sor után nincs semmi, és függőség "
     "nélkül minden felbontás függőségőrző.",
     "Az utolsó séma után írjon egy üres sort, majd soronként egy függőséget, például A -> B.",
     "Az utolsó séma után írjon egy üres sort, majd soronként egy függőséget, például A -> B."},
    {"{text} sémaként olvasódik, pedig \"->\" van benne: a sémák csak az első üres sorig tartanak, így ez egy "
     "olyan séma, amelynek nevei \"->\"-t tartalmaznak.",
     "Előbb a sémákat írja, utánuk egy üres sort, majd a függőségeket.",
     "Előbb a sémákat írja, utánuk egy üres sort, majd a függőségeket."},
    {"Ebben a sorban nincs \"->\": {text}, ezért üres jobb oldalú függőségként olvasódik.",
     "A nyilat a két karakterrel, ->-lal írja: {fix}.",
     "A függőséget bal oldal, \"->\" és jobb oldal alakban írja, például A, B -> C."},
    {"{text} egyetlen jobb oldali névként olvasódik: csak a sor első \"->\" jele választja el az oldalakat.",
     "Soronként egy függőséget írjon, például A -> B és B -> C két sorban.",
     "Soronként egy függőséget írjon, például A -> B és B -> C két sorban."},
    {"{text} olyan nyilat tartalmaz, amelyet ez a formátum nem olvas nyílként: a név része.",
     "A nyilat a két karakterrel, ->-lal írja: {fix}.",
     "A nyilat a két karakterrel, ->-lal írja."},
    {"{text} más jelölésből származó zárójelet vagy pontosvesszőt tartalmaz, mint R(A, B, C) vagy {A, B}: a név "
     "része.",
     "Csak az attribútumneveket írja, vesszővel elválasztva: {fix}.",
     "Csak az attribútumneveket írja, vesszővel elválasztva."},
    {"{text} tabulátort tartalmaz, amely a név része: csak a közönséges szóközöket hagyja figyelmen kívül a "
     "program.",
     "Tabulátor helyett közönséges szóközt vagy vesszőt írjon: {fix}.",
     "Tabulátor helyett közönséges szóközt vagy vesszőt írjon."},
    {"{text} nem törhető vagy más különleges szóközt tartalmaz, ahogy a PDF-ből vagy weboldalról másolt szöveg: "
     "a név része, csak a közönséges szóközöket hagyja figyelmen kívül a program.",
     "Írja be újra közönséges szóközként, vagy törölje: {fix}.",
     "Írja be újra közönséges szóközként, vagy törölje."},
    {"{text} olyan kocsivissza (CR) karaktert tartalmaz, amely nem sort zár, ahogy a vegyes sorvégű fájlokban: a "
     "név része.",
     "Mentse a fájlt egyféle sorvéggel (LF vagy CR LF): {fix}.",
     "Mentse a fájlt egyféle sorvéggel (LF vagy CR LF)."},
    {"{text} üres nevet tartalmaz: két egymás utáni vessző, vagy vessző a lista elején vagy végén, karakter "
     "nélküli nevet ad.",
     "Törölje a fölösleges vesszőt: {fix}.",
     "Törölje a fölösleges vesszőt."},
    {"{text} egyetlen attribútum, pedig minden betűje maga is attribútum: a neveket csak a vessző választja el.",
     "Így gondolta: {fix}?",
     "A betűket külön nevekként gondolta?"},
    {"{text} és {fix} csak kis- és nagybetűben különbözik, és két különböző attribútum.",
     "Az attribútumot mindenhol ugyanígy írja.",
     "Az attribútumot mindenhol ugyanígy írja."},
    {"{text} szerepel egy függőségben, de egyetlen sémában sem.",
     "Ellenőrizze az írását, vagy vegye fel abba a sémába, amelyhez tartozik.",
     "Ellenőrizze az írását, vagy vegye fel abba a sémába, amelyhez tartozik."},
};

// The rows are found by the number of the kind, so a missing row would shift or overrun the
// lookup. With 14 rows, kNotInAnySchema must have the value 13. The check relies on it being the
// last kind: when one is added after it, name the new one here. Only the count is compared, so the
// order of the rows has to be kept by hand.
static_assert(sizeof kEnglish / sizeof kEnglish[0] == static_cast<std::size_t>(FindingKind::kNotInAnySchema) + 1,
              "one English text per kind of finding");
// Both tables are read with the same index, so a row added or moved in one needs the same change
// in the other.
static_assert(sizeof kHungarian / sizeof kHungarian[0] == sizeof kEnglish / sizeof kEnglish[0],
              "one Hungarian text per English one");

// Adds the quotation marks around a name or line, so a template writes {text} and {fix} bare. The
// bytes go through visible_text first, which leaves these outer quotes as they are.
std::string quoted(const std::string& bytes) { return "\"" + visible_text(bytes) + "\""; }

// Replaces {text} and {fix} in `pattern`.
std::string fill(std::string_view pattern, const Finding& finding) {
  std::string result;
  // The loop header has no increment because each branch moves on by what it consumed: 6 for
  // {text}, 5 for {fix}, 1 for an ordinary byte. A new branch must advance i too, or the loop
  // never ends.
  for (std::size_t i = 0; i < pattern.size();) {
    // Near the end of the pattern substr returns a shorter view, which simply compares unequal.
    // Other braces are plain text: the {A, B} in the bracket row is copied as it stands, and so is
    // a misspelled placeholder.
    if (pattern.substr(i, 6) == "{text}") {
      // The inserted text goes straight to the result and is not scanned again, so a name that
      // itself contains {fix} is not expanded.
      result += quoted(finding.text);
      i += 6;
    } else if (pattern.substr(i, 5) == "{fix}") {
      result += quoted(finding.suggestion);
      i += 5;
    } else {
      // Copying single bytes keeps the accented Hungarian letters whole, since no byte of a
      // multi-byte UTF-8 character equals an opening brace.
      result += pattern[i++];
    }
  }
  return result;
}

}  // namespace

// Picks the row by kind and language, chooses one of its two advice texts, then fills both
// templates from the same finding. The line number is not part of the result; line_label words it
// separately.
FindingText describe_finding(const Finding& finding, Language language) {
  // The index is not checked at run time, so the kind must be one of those with a row. Any
  // language other than kHungarian gets English.
  const Templates& t = (language == Language::kHungarian ? kHungarian : kEnglish)[static_cast<int>(finding.kind)];
  // Compares the raw bytes, before they are made visible. For example, text "A,,B" with suggestion
  // "A,B" takes the advice that shows the fix, while a suggestion equal to the text would only
  // tell the user to write the same thing again.
  const bool has_fix = !finding.suggestion.empty() && finding.suggestion != finding.text;
  return FindingText{fill(t.meaning, finding), fill(has_fix ? t.advice : t.advice_without_fix, finding)};
}

std::string line_label(std::size_t line, Language language) {
  return language == Language::kHungarian ? std::to_string(line) + ". sor:" : "Line " + std::to_string(line) + ":";
}

std::string omitted_findings_note(std::size_t omitted, Language language) {
  // Nothing left out gives an empty string rather than a note about 0 findings.
  if (omitted == 0) return std::string();
  // Hungarian keeps the noun singular after a number, so one form serves every count.
  if (language == Language::kHungarian) return "... és még " + std::to_string(omitted) + " észrevétel.";
  // 1 gives "... and 1 more finding." and 3 gives "... and 3 more findings." The parentheses are
  // needed because + binds more tightly than the comparison and the conditional.
  return "... and " + std::to_string(omitted) + (omitted == 1 ? " more finding." : " more findings.");
}
