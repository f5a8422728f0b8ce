// Line splitting, tokenising, name interning and the echo.
//
// The reader works on the whole input held in memory and never copies a line:
// spaces are squeezed out of each line where it stands, names are views into
// the buffer and are interned once through a hash table. Every step is linear
// in the input, so a single line of millions of names reads as fast as many
// short lines.
#include "reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

constexpr char kEndOfFileMark = 26;

bool take_token(std::string_view& text, std::string_view& token, std::string_view separator) {
  if (text.empty()) return false;
  const std::size_t p = text.find(separator);
  if (p == std::string_view::npos) {
    token = text;
    text = std::string_view();
  } else {
    token = text.substr(0, p);
    text.remove_prefix(p + separator.size());
  }
  return true;
}

// Squeezes the spaces out of [first, last) in place; returns the new end.
char* remove_spaces(char* first, char* last) { return std::remove(first, last, ' '); }

// Hands out lines of the input one by one. Once a read has met the end of the
// input while still looking for a line feed, the input is exhausted and every
// later read gives the empty line.
struct LineCursor {
  char* next;
  char* end;
  bool exhausted = false;
};

// Returns the next line as [first, last) through the cursor, without its line
// feed and without one carriage return standing directly before that line feed.
void read_line(LineCursor& cursor, char*& first, char*& last) {
  if (cursor.exhausted) {
    first = last = cursor.end;
    return;
  }
  first = cursor.next;
  // memchr must not see the null pointer of an empty buffer.
  char* lf = first == cursor.end
                 ? nullptr
                 : static_cast<char*>(std::memchr(first, '\n', static_cast<std::size_t>(cursor.end - first)));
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

// Open-addressing hash table from name to a provisional id in order of first
// appearance; the names themselves stay in the input buffer.
struct NameTable {
  std::vector<std::uint32_t> slots = std::vector<std::uint32_t>(1024, 0);  // id + 1, 0 = free
  std::vector<std::string_view> names;
};

std::uint64_t hash_name(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h ^ (h >> 29);
}

void grow(NameTable& table) {
  std::vector<std::uint32_t> slots(table.slots.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t id = 0; id < table.names.size(); ++id) {
    std::size_t i = static_cast<std::size_t>(hash_name(table.names[id])) & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = id + 1;
  }
  table.slots.swap(slots);
}

std::uint32_t intern(NameTable& table, std::string_view name) {
  const std::size_t mask = table.slots.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash_name(name)) & mask;
  while (table.slots[i] != 0) {
    const std::uint32_t id = table.slots[i] - 1;
    if (table.names[id] == name) return id;
    i = (i + 1) & mask;
  }
  if (table.names.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw std::length_error("too many distinct names");
  }
  const auto id = static_cast<std::uint32_t>(table.names.size());
  table.names.push_back(name);
  table.slots[i] = id + 1;
  if (table.names.size() * 2 > table.slots.size()) grow(table);
  return id;
}

void add_token(NameTable& table, IdLists& lists, std::string_view token) {
  lists.ids.push_back(intern(table, token));
}

void close_list(IdLists& lists) {
  if (lists.ids.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many names in the input");
  }
  lists.starts.push_back(static_cast<std::uint32_t>(lists.ids.size()));
}

void add_comma_list(NameTable& table, IdLists& lists, std::string_view text) {
  std::string_view token;
  while (take_token(text, token, ",")) add_token(table, lists, token);
  close_list(lists);
}

// Renumbers every list from provisional ids to ranks in byte order, then sorts
// each list and drops duplicates, compacting the id array in place.
void renumber_and_sort(IdLists& lists, const std::vector<std::uint32_t>& rank) {
  std::uint32_t out = 0;
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i + 1 < lists.starts.size(); ++i) {
    const std::uint32_t end = lists.starts[i + 1];
    auto* first = lists.ids.data() + begin;
    auto* last = lists.ids.data() + end;
    for (auto* p = first; p != last; ++p) *p = rank[*p];
    std::sort(first, last);
    last = std::unique(first, last);
    lists.starts[i] = out;
    out = static_cast<std::uint32_t>(std::copy(first, last, lists.ids.data() + out) - lists.ids.data());
    begin = end;
  }
  lists.starts.back() = out;
  lists.ids.resize(out);
  lists.ids.shrink_to_fit();
}

void sort_names(ParsedInput& input, std::vector<std::string_view> provisional) {
  std::vector<std::uint32_t> order(provisional.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return provisional[a] < provisional[b]; });
  std::vector<std::uint32_t> rank(provisional.size());
  input.names.resize(provisional.size());
  for (std::uint32_t r = 0; r < order.size(); ++r) {
    rank[order[r]] = r;
    input.names[r] = provisional[order[r]];
  }
  renumber_and_sort(input.schemas, rank);
  renumber_and_sort(input.lhs, rank);
  renumber_and_sort(input.rhs, rank);
}

void append_set(const ParsedInput& input, const IdLists& lists, std::size_t i, std::string& out) {
  for (const std::uint32_t* p = lists.begin(i); p != lists.end(i); ++p) {
    if (p != lists.begin(i)) out += ", ";
    out.append(input.names[*p]);
  }
}

}  // namespace

bool Kiszed(std::string_view& text, std::string_view& token, std::string_view separator) {
  return take_token(text, token, separator);
}

void szokoznelkul(std::string& line) {
  line.erase(static_cast<std::size_t>(remove_spaces(line.data(), line.data() + line.size()) - line.data()));
}

ParsedInput parse_input(std::vector<char> text) {
  ParsedInput input;
  input.text = std::move(text);
  char* begin = input.text.data();
  char* end = begin + input.text.size();
  end = std::find(begin, end, kEndOfFileMark);

  NameTable table;
  LineCursor cursor{begin, end};
  char* first;
  char* last;
  read_line(cursor, first, last);
  while (first != last) {  // schema section: up to the first empty line
    last = remove_spaces(first, last);
    add_comma_list(table, input.schemas, std::string_view(first, static_cast<std::size_t>(last - first)));
    read_line(cursor, first, last);
  }
  while (first == last && !cursor.exhausted) read_line(cursor, first, last);
  while (first != last || !cursor.exhausted) {  // dependency section: to the end
    last = remove_spaces(first, last);
    std::string_view line(first, static_cast<std::size_t>(last - first));
    std::string_view left;
    take_token(line, left, "->");
    add_comma_list(table, input.rhs, line);
    add_comma_list(table, input.lhs, left);
    read_line(cursor, first, last);
  }
  sort_names(input, std::move(table.names));
  return input;
}

void write_output(const ParsedInput& input, bool preserved, std::ostream& out) {
  constexpr std::size_t kFlushAt = 1 << 16;
  std::string buffer;
  buffer.reserve(kFlushAt * 2);
  auto flush_if_full = [&] {
    if (buffer.size() >= kFlushAt) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  };
  for (std::size_t i = 0; i < input.schemas.size(); ++i) {
    append_set(input, input.schemas, i, buffer);
    buffer += kLineEnd;
    flush_if_full();
  }
  buffer += kLineEnd;
  for (std::size_t i = 0; i < input.lhs.size(); ++i) {
    append_set(input, input.lhs, i, buffer);
    buffer += " -> ";
    append_set(input, input.rhs, i, buffer);
    buffer += kLineEnd;
    flush_if_full();
  }
  buffer += kLineEnd;
  buffer += verdict_text(preserved);
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

namespace {

AttributeSet name_set(const ParsedInput& input, const IdLists& lists, std::size_t i) {
  AttributeSet set;
  for (const std::uint32_t* p = lists.begin(i); p != lists.end(i); ++p) {
    set.emplace_hint(set.end(), input.names[*p]);
  }
  return set;
}

}  // namespace

void to_name_sets(const ParsedInput& input, Decomposition& r, DependencyList& f) {
  for (std::size_t i = 0; i < input.schemas.size(); ++i) r.push_back(name_set(input, input.schemas, i));
  for (std::size_t i = 0; i < input.lhs.size(); ++i) {
    f.push_back(fugg{name_set(input, input.lhs, i), name_set(input, input.rhs, i)});
  }
}

void beolvas(std::istream& in, Decomposition& r, DependencyList& f, std::ostream& out) {
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t first_schema = r.size();
  const std::size_t first_dependency = f.size();
  to_name_sets(parse_input(std::move(bytes)), r, f);
  for (std::size_t i = first_schema; i < r.size(); ++i) {
    Kiir(r[i], out);
    out << kLineEnd;
  }
  out << kLineEnd;
  for (std::size_t i = first_dependency; i < f.size(); ++i) {
    Kiir(f[i].bal, out);
    out << " -> ";
    Kiir(f[i].jobb, out);
    out << kLineEnd;
  }
}
