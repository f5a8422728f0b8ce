// Input reader: splits the input text into schema and dependency lines with
// the tool's text-file conventions and interns the attribute names.
#ifndef FDPRESERVE_READER_H_
#define FDPRESERVE_READER_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "attribute_set.h"
#include "name_list.h"

// Takes the text before the first `separator` of `text` into `token` and drops
// it and the separator from `text`; takes all of `text` when there is no
// separator. Returns false, leaving `token` alone, when `text` is empty.
bool Kiszed(std::string_view& text, std::string_view& token, std::string_view separator);

// Removes every space (byte 32) from `line`; tabs and other bytes stay.
void szokoznelkul(std::string& line);

// Which part of the input a line belongs to.
enum class InputSection { kSchemas, kDependencies };

// Narrows [begin, end) of the input bytes to what the reader reads: a
// byte-order mark (EF BB BF) as the very first bytes is skipped, and a byte 26
// ends the input. Leaves an empty range empty.
template <typename Char>
void input_body(Char*& begin, Char*& end) {
  if (end - begin >= 3 && static_cast<unsigned char>(begin[0]) == 0xEF &&
      static_cast<unsigned char>(begin[1]) == 0xBB && static_cast<unsigned char>(begin[2]) == 0xBF) {
    begin += 3;
  }
  // memchr scans many bytes a step, std::find one; memchr must not see the
  // null pointer of an empty buffer.
  if (begin == end) return;
  if (Char* mark = static_cast<Char*>(std::memchr(begin, 26, static_cast<std::size_t>(end - begin)))) end = mark;
}

// Hands out the lines of [next, end) one by one. Once a read has met the end
// while still looking for a line feed, the input is exhausted and every later
// read gives the empty line.
template <typename Char>
struct InputLineCursor {
  Char* next;
  Char* end;
  bool exhausted = false;
};

// Returns the next line as [first, last) through `cursor`, without its line
// feed and without one carriage return standing directly before it. O(length
// of the line), by memchr.
template <typename Char>
void read_input_line(InputLineCursor<Char>& cursor, Char*& first, Char*& last) {
  if (cursor.exhausted) {
    first = last = cursor.end;
    return;
  }
  first = cursor.next;
  // memchr must not see the null pointer of an empty buffer.
  Char* lf = first == cursor.end ? nullptr
                                 : static_cast<Char*>(std::memchr(first, '\n', static_cast<std::size_t>(cursor.end - first)));
  if (lf == nullptr) {
    last = cursor.end;
    cursor.next = cursor.end;
    cursor.exhausted = true;
    return;
  }
  last = lf;
  if (last != first && last[-1] == '\r') --last;
  cursor.next = lf + 1;
}

// Calls visit(section, line_number, first, last) for every line of the input
// body [begin, end) as the reader reads it (see parse_input), with its 1-based
// line number: schema lines up to the first empty line, then, after the empty
// lines that follow it, dependency lines to the end. Visits nothing for an
// empty body. The one place that knows how lines form the two sections.
template <typename Char, typename Visit>
void for_each_input_line(Char* begin, Char* end, Visit&& visit) {
  InputLineCursor<Char> cursor{begin, end};
  Char* first;
  Char* last;
  std::size_t number = 1;
  read_input_line(cursor, first, last);
  for (; first != last; ++number) {  // schema section: up to the first empty line
    visit(InputSection::kSchemas, number, first, last);
    read_input_line(cursor, first, last);
  }
  while (first == last && !cursor.exhausted) {
    read_input_line(cursor, first, last);
    ++number;
  }
  for (; first != last || !cursor.exhausted; ++number) {  // dependency section: to the end
    visit(InputSection::kDependencies, number, first, last);
    read_input_line(cursor, first, last);
  }
}

// What the reader made of one input: the distinct names and, per line, the
// set of their ids. Ids follow the byte order of the names, so a sorted id
// list is also a list of names in byte order, ready to be echoed. It holds
// the whole input, so it is moved, never copied.
struct ParsedInput {
  NameList names;  // distinct names in byte order; id = index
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

// Reads `text` as parse_input(text) does, with `name_key` as the key of the
// name table's hash instead of a random one (tests fix it; the result does
// not depend on it, only the table's probe lengths do).
ParsedInput parse_input(std::vector<char> text, std::uint64_t name_key);

#endif  // FDPRESERVE_READER_H_
