// Input reader and echo: splits the input text into schema and dependency
// lines with the tool's text-file conventions, interns the attribute names and
// writes the normalised echo.
#ifndef FDPRESERVE_READER_H_
#define FDPRESERVE_READER_H_

#include <istream>
#include <ostream>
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

// Where the text of one line stands in the input after its spaces were
// squeezed out.
struct LineSpan {
  std::size_t offset;
  std::size_t length;
};

// What the reader made of one input: the text of every schema and dependency
// line, the distinct names, and per line the set of their ids. Names are
// views into `name_bytes`, so the struct is moved, never copied.
struct ParsedInput {
  std::vector<char> text;                  // the input, spaces squeezed out of each line in place
  std::vector<LineSpan> schema_lines;      // one per schema line, into `text`
  std::vector<LineSpan> dependency_lines;  // one per dependency line, into `text`
  std::vector<char> name_bytes;            // every distinct name once
  std::vector<std::string_view> names;     // distinct names in order of first appearance; id = index
  IdLists schemas;                         // one set per schema line
  IdLists lhs;                             // left side of each dependency line
  IdLists rhs;                             // right side of each dependency line

  ParsedInput() = default;
  ParsedInput(ParsedInput&&) = default;
  ParsedInput& operator=(ParsedInput&&) = default;
  ParsedInput(const ParsedInput&) = delete;
  ParsedInput& operator=(const ParsedInput&) = delete;
};

// Reads the input bytes `text`: one CR directly before an LF is dropped, a byte
// 26 ends the input, schema lines run to the first empty line, dependency lines
// to the end. Empty input gives no schemas and no dependencies. Throws
// std::length_error when the input holds more than 2^32 - 1 names in all.
ParsedInput parse_input(std::vector<char> text);

// Writes the echo of `input` (schema lines, an empty line, dependency lines,
// each ending in CR LF) and then a CR LF and the verdict to `out`.
void write_output(const ParsedInput& input, bool preserved, std::ostream& out);

// Converts `input` to sets of names, appending to `r` and `f`.
void to_name_sets(const ParsedInput& input, Decomposition& r, DependencyList& f);

// Reads all of `in` as input, appends its schemas to `r` and its dependencies
// to `f`, and writes their echo to `out` with Kiir. A stream that cannot be
// read reads as empty input.
void beolvas(std::istream& in, Decomposition& r, DependencyList& f, std::ostream& out);

#endif  // FDPRESERVE_READER_H_
