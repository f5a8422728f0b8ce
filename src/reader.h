// Input reader: splits the input text into schema and dependency lines with
// the tool's text-file conventions and interns the attribute names.
#ifndef FDPRESERVE_READER_H_
#define FDPRESERVE_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "attribute_set.h"

// Takes the text before the first `separator` of `text` into `token` and drops
// it and the separator from `text`; takes all of `text` when there is no
// separator. Returns false, leaving `token` alone, when `text` is empty.
bool Kiszed(std::string_view& text, std::string_view& token, std::string_view separator);

// Removes every space (byte 32) from `line`; tabs and other bytes stay.
void szokoznelkul(std::string& line);

// What the reader made of one input: the distinct names and, per line, the
// set of their ids. Ids follow the byte order of the names, so a sorted id
// list is also a list of names in byte order, ready to be echoed. Names are
// views into `name_bytes`, so the struct is moved, never copied.
struct ParsedInput {
  std::vector<char> name_bytes;         // every distinct name once
  std::vector<std::string_view> names;  // distinct names in byte order; id = index
  IdLists schemas;                      // one set per schema line
  IdLists lhs;                          // left side of each dependency line
  IdLists rhs;                          // right side of each dependency line

  ParsedInput() = default;
  ParsedInput(ParsedInput&&) = default;
  ParsedInput& operator=(ParsedInput&&) = default;
  ParsedInput(const ParsedInput&) = delete;
  ParsedInput& operator=(const ParsedInput&) = delete;
};

// Reads the input bytes `text`, which it consumes and frees:
// - a byte-order mark (EF BB BF) as the very first bytes is skipped; those
//   bytes anywhere else belong to the names;
// - one CR directly before an LF is dropped, and a byte 26 ends the input;
// - schema lines run to the first empty line; every empty line directly after
//   that one is skipped too, and then dependency lines run to the end, where
//   an empty line is a dependency with both sides empty;
// - spaces are removed from every line before it is split at commas.
// Empty input gives no schemas and no dependencies. Memory beyond `text` is
// proportional to the distinct names of each line, not to the names written.
// Throws std::length_error when the lines hold more than 2^32 - 1 names in
// all, each name counted once per line.
ParsedInput parse_input(std::vector<char> text);

#endif  // FDPRESERVE_READER_H_
