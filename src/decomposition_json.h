// The three further answers about a decomposition as JSON for the page:
// names in place of ids, the shape documented below.
#ifndef FDPRESERVE_DECOMPOSITION_JSON_H_
#define FDPRESERVE_DECOMPOSITION_JSON_H_

#include <string>

#include "decomposition.h"
#include "reader.h"

// Returns the answers as one JSON object (names, never ids; a set is an
// array of names in byte order; "state" strings as below):
//   {"projections": [{"schema": [..], "state": "complete"|"truncated"|"too_large",
//                     "total": N, "cover": [{"lhs": [..], "rhs": [..]}]}],
//    "repair": {"state": "not_needed"|"repaired"|"too_large"|"unverified", "lost": N,
//               "added": [{"schema": [..], "lhs": [..], "rhs": [..]}],
//               "input": "repaired input text, CR LF line ends" (empty unless repaired)},
//    "join": {"state": "lossless"|"lossy"|"too_large", "full_row": R (0-based, when lossless),
//             "columns": [names], "shown": true|false, "steps_truncated": true|false,
//             "initial": [[cell, ..] per row], "steps": [{"dependency": i, "lhs": [..],
//             "rhs": [..], "rows": [[cell, ..] per row]}],
//             "two_schemas": null | {"intersection": [..], "closure": [..],
//                                    "determines_first": b, "determines_second": b}}}
// A cell is "a" (distinguished) or "b<row>" (the b symbol of row <row>,
// 1-based). "columns", "initial" and "steps" are empty unless "shown".
// Strings are JSON-escaped; bytes that are not UTF-8 pass through.
std::string decomposition_json(const ParsedInput& input, const DecompositionAnswers& answers);

#endif  // FDPRESERVE_DECOMPOSITION_JSON_H_
