// The three further answers about a decomposition as plain text for a
// student, in English or Hungarian, names in place of ids.
#ifndef FDPRESERVE_DECOMPOSITION_TEXT_H_
#define FDPRESERVE_DECOMPOSITION_TEXT_H_

#include <ostream>

#include "decomposition.h"
#include "language.h"
#include "reader.h"


// Writes three sections to `out`, each opening with a sentence on what it
// means: what each schema enforces (its minimal cover), the repair (schemas
// to add, the dependencies each one preserves, the repaired input), and the
// lossless-join test (two-schema test, the chase's tableau step by step when
// it was recorded, the verdict). Budget states are written as such ("more
// than N dependencies; shown: the first N", "too large to list"); the
// repaired input only up to options.max_text_input_lines lines. Lines end
// in LF. An input without schemas says so in the first and last sections.
void write_decomposition_text(const ParsedInput& input, const DecompositionAnswers& answers, Language language,
                              std::ostream& out, const DecompositionOptions& options = DecompositionOptions{});

// Computes the answers of `input` with `options` and writes them as above.
void write_decomposition_text(const ParsedInput& input, std::ostream& out, Language language = Language::kEnglish,
                              const DecompositionOptions& options = DecompositionOptions{});

#endif  // FDPRESERVE_DECOMPOSITION_TEXT_H_
