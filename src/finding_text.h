// Findings of the input diagnostics in words, in English and in Hungarian:
// the page shows either, the command line English.
#ifndef FDPRESERVE_FINDING_TEXT_H_
#define FDPRESERVE_FINDING_TEXT_H_

#include <string>

#include "diagnostics.h"
#include "language.h"


// A finding in words: `meaning` says what the tool read and what was
// probably meant, `advice` how to write it in this format. Both are UTF-8
// sentences ending with a full stop or question mark; names and lines appear
// quoted, through visible_text.
struct FindingText {
  std::string meaning;
  std::string advice;
};

// Returns `finding` in words in `language`.
FindingText describe_finding(const Finding& finding, Language language);

// Returns the heading of a list of findings in `language`, such as "Line 4:"
// for line 4 ("4. sor:" in Hungarian).
std::string line_label(std::size_t line, Language language);

// Returns the note for `omitted` findings left out of the list in
// `language`, such as "... and 12 more findings."; empty when `omitted` is 0.
std::string omitted_findings_note(std::size_t omitted, Language language);

#endif  // FDPRESERVE_FINDING_TEXT_H_
