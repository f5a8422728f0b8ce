// The output file's format: the normalised echo of the input, the line end of
// every line and the verdict texts.
#ifndef FDPRESERVE_ECHO_H_
#define FDPRESERVE_ECHO_H_

#include <ostream>
#include <string_view>

#include "reader.h"

// Line end of every line the tool writes, on every platform.
inline constexpr std::string_view kLineEnd = "\r\n";

// Returns the verdict word: "fuggosegorzo" when the decomposition preserves
// the dependencies, "nem fuggosegorzo" when it does not.
std::string_view verdict_text(bool preserved);

// Writes the whole output for `input` to `out`: each schema line (names in
// byte order without duplicates, ", " between them), an empty line, each
// dependency line (its sides joined by " -> "), an empty line and the verdict
// without a line end. Every line ends in CR LF. Allocates nothing: every
// byte comes from `input`'s names, so it cannot run out of memory once the
// output is open. An input without lines writes "\r\n\r\n" and the verdict.
void write_output(const ParsedInput& input, bool preserved, std::ostream& out);

#endif  // FDPRESERVE_ECHO_H_
