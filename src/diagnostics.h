// Input diagnostics: findings about an input that the reader accepts as it is
// written but that was probably meant otherwise (textbook notation, pasted
// characters, typos), each with its line and a text in English or Hungarian.
#ifndef FDPRESERVE_DIAGNOSTICS_H_
#define FDPRESERVE_DIAGNOSTICS_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reader.h"

// What a finding is about. The order is the order in which findings of one
// line are listed.
enum class FindingKind {
  kEmptyInput,              // no schema and no dependency line
  kNoDependencySection,     // schemas but not one dependency line
  kArrowInSchema,           // a schema line holding "->": no empty line before the dependencies
  kDependencyWithoutArrow,  // a dependency line without "->", read as X -> (nothing)
  kSecondArrow,             // a right-side name holding "->": A -> B -> C
  kUnicodeArrow,            // a name holding an arrow such as U+2192 or U+21D2
  kOtherNotation,           // a name holding ( ) { } [ ] or ;
  kTab,                     // a name holding a tab
  kUnicodeSpace,            // a name holding a non-breaking, other Unicode or zero-width space
  kCarriageReturn,          // a name holding a CR that is not part of a CR LF line end
  kEmptyName,               // an empty name: A,,B or ,A or A,
  kConcatenatedNames,       // a name whose every letter is a one-letter attribute: AB with A and B
  kCaseVariant,             // names that differ only in the case of ASCII letters
  kNotInAnySchema,          // an attribute of a dependency that no schema holds
};

// One finding. `text` holds the input's own bytes (a name, or a line without
// its line end, cut at max_text_bytes); show it through visible_text.
struct Finding {
  FindingKind kind = FindingKind::kEmptyInput;
  std::size_t line = 0;    // 1-based line of the input where it occurs (first occurrence for a name)
  std::string text;        // the name or the line concerned; empty for kEmptyInput, kNoDependencySection
  std::string suggestion;  // how it is probably meant, in this format; empty when there is no guess
};

// Knobs of the diagnostics; tests set them tiny.
struct DiagnosticsOptions {
  std::size_t max_findings = 100;   // findings listed; the rest are only counted
  std::size_t max_text_bytes = 80;  // bytes of a line or name kept in Finding::text
};

// The findings of one input, ordered by line and then by kind.
struct Diagnostics {
  std::vector<Finding> findings;           // at most max_findings
  std::size_t omitted = 0;                 // findings beyond max_findings
  std::size_t first_dependency_line = 0;  // line of the first dependency; 0 when there is none
};

// Finds what is probably not meant as written in the input bytes `text`,
// given `input`, which is parse_input of the same bytes (the caller parses a
// copy, since the reader consumes its bytes). Never changes the verdict or
// the output. Empty input gives the one finding kEmptyInput. Cost: one pass
// over the lines of `text` (a search for "->" in each), one over the ids of
// `input`, and per distinct name a scan of its bytes plus an O(d log d) sort
// of d hashes for the case check; memory O(lines / 8 + d).
Diagnostics diagnose(std::string_view text, const ParsedInput& input,
                     const DiagnosticsOptions& options = DiagnosticsOptions{});

// Parses a copy of `text` and diagnoses it: diagnose for callers that do not
// parse the input themselves (tests, the page's first look at a text).
Diagnostics diagnose_text(std::string_view text, const DiagnosticsOptions& options = DiagnosticsOptions{});

// Returns a short, stable, ASCII identifier of `kind` ("empty-input",
// "dependency-without-arrow", ...) for programs: the page's CSS classes and
// CSV columns. Never empty.
const char* finding_kind_id(FindingKind kind);

// Returns `bytes` with the characters a reader cannot see made visible: a tab
// as <TAB>, a CR as <CR>, other control bytes and Unicode spaces as <U+XXXX>
// (<U+00A0> for a non-breaking space); the empty text as "" (two quotes).
std::string visible_text(std::string_view bytes);

#endif  // FDPRESERVE_DIAGNOSTICS_H_
