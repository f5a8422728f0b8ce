// Line splitting, tokenising and name interning.
//
// The reader works on the whole input held in memory and never copies a line:
// spaces are squeezed out of each line where it stands and every name is
// interned through a hash table as it is cut out, so only the distinct names
// are kept. Every step is linear in the input, apart from one sort of the
// distinct names into byte order and of each line's ids, so a single line of
// millions of names reads about as fast as many short lines.
#include "reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "keyed_hash.h"

namespace {

// Returns the position of the first `separator` in `text`, or npos. Scans
// with memchr for the separator's first byte: string_view::find would loop
// byte by byte and call memcmp at every candidate.
std::size_t find_separator(std::string_view text, std::string_view separator) {
  if (separator.empty()) return 0;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* from = begin;
  while (static_cast<std::size_t>(end - from) >= separator.size()) {
    const auto* hit = static_cast<const char*>(
        std::memchr(from, separator[0], static_cast<std::size_t>(end - from) - separator.size() + 1));
    if (hit == nullptr) return std::string_view::npos;
    if (std::equal(separator.begin() + 1, separator.end(), hit + 1)) return static_cast<std::size_t>(hit - begin);
    from = hit + 1;
  }
  return std::string_view::npos;
}

// Open-addressing hash table from name to a provisional id in order of first
// appearance. Each distinct name is copied once into a byte arena, and a slot
// also holds the first bytes of its name: with many distinct names the table
// is far larger than the cache, and a token that matches its slot's own bytes
// costs one cache miss instead of three (slot, arena, name). Slots keep the
// full hash, so growing never touches the names.
constexpr std::size_t kInlineBytes = 16;

struct NameSlot {
  std::uint64_t hash = 0;
  std::uint32_t id_plus_one = 0;  // 0 = free
  std::uint32_t length = 0;
  char head[kInlineBytes] = {};  // the name's first bytes
};

struct NameTable {
  std::vector<NameSlot> slots = std::vector<NameSlot>(64);  // grows by doubling
  std::vector<char> bytes;            // the arena
  std::vector<std::size_t> offsets;   // per id
  std::vector<std::uint32_t> lengths;  // per id
  // Per id, the number of the last long list it was added to: a name
  // repeated on one line is kept once, so a line costs memory per distinct
  // name.
  std::vector<std::uint32_t> last_list;
  std::uint32_t list_number = 0;
  std::uint64_t key = 0;  // the run's key for hash_name
};

bool slot_holds(const NameSlot& slot, const NameTable& table, std::string_view name) {
  if (name.size() <= kInlineBytes) return std::memcmp(slot.head, name.data(), name.size()) == 0;
  const char* arena = table.bytes.data() + table.offsets[slot.id_plus_one - 1];
  return std::memcmp(slot.head, name.data(), kInlineBytes) == 0 &&
         std::memcmp(arena + kInlineBytes, name.data() + kInlineBytes, name.size() - kInlineBytes) == 0;
}

// Returns the slot hash of `name` under the table's key: keyed, so that no
// choice of names can make the probes long without knowing the run's key.
std::uint64_t hash_name(const NameTable& table, std::string_view name) {
  return keyed_hash_bytes(table.key, ~table.key, name.data(), name.size());
}

void grow(NameTable& table) {
  std::vector<NameSlot> slots(table.slots.size() * 2);
  const std::size_t mask = slots.size() - 1;
  for (const NameSlot& slot : table.slots) {
    if (slot.id_plus_one == 0) continue;
    std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
    while (slots[i].id_plus_one != 0) i = (i + 1) & mask;
    slots[i] = slot;
  }
  table.slots.swap(slots);
}

// Doubles the table at three-quarters load: with linear probing and the full
// hash kept in every slot, that costs little time, and it keeps the table
// (32 bytes a slot) from being the reader's largest allocation on inputs of
// many distinct names. A 32-bit process cannot hold a slot array of 2^26
// slots (the largest vector is 2 GB), so there the table fills up to 7/8
// instead, which reaches ~29 million distinct names before giving up.
void grow_if_three_quarters_full(NameTable& table) {
  const std::size_t used = table.offsets.size();
  if (used * 4 <= table.slots.size() * 3) return;
  if (table.slots.size() <= table.slots.max_size() / 2) {
    grow(table);
    return;
  }
  if (used * 8 > table.slots.size() * 7) throw std::length_error("too many distinct names");
}

std::uint32_t intern(NameTable& table, std::string_view name, std::uint64_t hash) {
  const std::size_t mask = table.slots.size() - 1;
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  while (table.slots[i].id_plus_one != 0) {
    const NameSlot& slot = table.slots[i];
    if (slot.hash == hash && slot.length == name.size() &&
        slot_holds(slot, table, name)) {
      return slot.id_plus_one - 1;
    }
    i = (i + 1) & mask;
  }
  if (table.offsets.size() >= std::numeric_limits<std::uint32_t>::max() - 1 ||
      name.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many distinct names");
  }
  const auto id = static_cast<std::uint32_t>(table.offsets.size());
  NameSlot slot{hash, id + 1, static_cast<std::uint32_t>(name.size()), {}};
  if (!name.empty()) std::memcpy(slot.head, name.data(), std::min(name.size(), kInlineBytes));
  table.offsets.push_back(table.bytes.size());
  table.lengths.push_back(slot.length);
  table.last_list.push_back(0);
  table.bytes.insert(table.bytes.end(), name.begin(), name.end());
  table.slots[i] = slot;
  grow_if_three_quarters_full(table);
  return id;
}

void close_list(IdLists& lists) {
  if (lists.ids.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many names in the input");
  }
  lists.starts.push_back(static_cast<std::uint32_t>(lists.ids.size()));
}

// Sorts ids; most lists are a handful of names, where a plain insertion sort
// beats std::sort (whose insertion step calls memmove for every element).
void sort_ids(std::uint32_t* first, std::uint32_t* last) {
  if (last - first > 16) {
    std::sort(first, last);
    return;
  }
  for (std::uint32_t* i = first + (first != last); i < last; ++i) {
    const std::uint32_t value = *i;
    std::uint32_t* j = i;
    while (j != first && j[-1] > value) {
      *j = j[-1];
      --j;
    }
    *j = value;
  }
}

// Starts a new long list: numbers it for last_list. On the wrap-around of the
// numbers, after 2^32 - 1 lists, every stamp is cleared, so an old number can
// never be taken for the new list's.
void start_list(NameTable& table) {
  if (++table.list_number == 0) {
    std::fill(table.last_list.begin(), table.last_list.end(), 0);
    table.list_number = 1;
  }
}

// Interns the comma-separated names of `text` as one more list. Names are
// hashed a few at a time and their slots prefetched before any is looked up,
// so the cache misses of a batch overlap instead of queueing. A line past
// kShortLine names keeps each further name only once (through last_list),
// so however often a long line repeats its names it holds at most its
// distinct names and kShortLine more; short lines skip the check, whose
// lookup would cost a cache miss per name, and sort_lists drops their
// duplicates.
void add_comma_list(NameTable& table, IdLists& lists, std::string_view text) {
  constexpr std::size_t kBatch = 16;
  constexpr std::size_t kShortLine = 64;
  const std::size_t list_begin = lists.ids.size();
  bool once_each = false;
  std::string_view tokens[kBatch];
  std::uint64_t hashes[kBatch];
  std::size_t count = 0;
  auto flush = [&] {
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t id = intern(table, tokens[k], hashes[k]);
      if (!once_each) {
        lists.ids.push_back(id);
        if (lists.ids.size() - list_begin == kShortLine) {
          start_list(table);
          for (std::size_t j = list_begin; j < lists.ids.size(); ++j) table.last_list[lists.ids[j]] = table.list_number;
          once_each = true;
        }
      } else if (table.last_list[id] != table.list_number) {
        table.last_list[id] = table.list_number;
        lists.ids.push_back(id);
      }
    }
    count = 0;
  };
  std::string_view token;
  while (Kiszed(text, token, ",")) {
    tokens[count] = token;
    hashes[count] = hash_name(table, token);
    __builtin_prefetch(&table.slots[static_cast<std::size_t>(hashes[count]) & (table.slots.size() - 1)]);
    if (++count == kBatch) flush();
  }
  flush();
  close_list(lists);
}

// Sorts each list and drops duplicates, compacting the id array in place.
void sort_lists(IdLists& lists) {
  std::uint32_t out = 0;
  std::uint32_t begin = 0;
  for (std::size_t i = 0; i + 1 < lists.starts.size(); ++i) {
    const std::uint32_t end = lists.starts[i + 1];
    auto* first = lists.ids.data() + begin;
    auto* last = lists.ids.data() + end;
    sort_ids(first, last);
    last = std::unique(first, last);
    lists.starts[i] = out;
    for (auto* p = first; p != last; ++p) lists.ids[out++] = *p;
    begin = end;
  }
  lists.starts.back() = out;
  lists.ids.resize(out);
  // The lists live through the whole analysis, whose peak they are part
  // of: no spare capacity left from their growth.
  lists.ids.shrink_to_fit();
  lists.starts.shrink_to_fit();
}

// Moves the interned names into `input` with ids renumbered into the byte
// order of the names, so that sorting a line's ids sorts its names: the echo
// then needs no memory of its own. The hash table is freed first; the sort
// works on (name, id) pairs that lie together in memory, O(d log d) name
// comparisons for d distinct names and d / 2 pairs of scratch memory. The
// names are then copied into a block of their own in that order, and the
// table's bytes freed.
void keep_names_in_byte_order(ParsedInput& input, NameTable& table) {
  std::vector<NameSlot>().swap(table.slots);
  std::vector<std::uint32_t>().swap(table.last_list);
  struct NamedId {
    std::string_view name;
    std::uint32_t id;
  };
  const std::size_t count = table.offsets.size();
  std::vector<NamedId> sorted(count);
  for (std::size_t id = 0; id < count; ++id) {
    sorted[id] = NamedId{std::string_view(table.bytes.data() + table.offsets[id], table.lengths[id]),
                         static_cast<std::uint32_t>(id)};
  }
  std::vector<std::size_t>().swap(table.offsets);
  std::vector<std::uint32_t>().swap(table.lengths);
  // A merge sort: the first-seen order of generated names (n0, n1, ... n10,
  // n11, ...) drives std::sort's introsort into its heapsort fallback.
  std::stable_sort(sorted.begin(), sorted.end(), [](const NamedId& a, const NamedId& b) { return a.name < b.name; });
  std::vector<std::uint32_t> rank(count);
  std::vector<char> bytes;
  bytes.reserve(table.bytes.size());
  std::vector<std::size_t> offsets;
  offsets.reserve(count + 1);
  offsets.push_back(0);
  for (std::size_t k = 0; k < count; ++k) {
    rank[sorted[k].id] = static_cast<std::uint32_t>(k);
    bytes.insert(bytes.end(), sorted[k].name.begin(), sorted[k].name.end());
    offsets.push_back(bytes.size());
  }
  std::vector<NamedId>().swap(sorted);
  std::vector<char>().swap(table.bytes);
  input.names = NameList(std::move(bytes), std::move(offsets));
  for (IdLists* lists : {&input.schemas, &input.lhs, &input.rhs}) {
    for (std::uint32_t& id : lists->ids) id = rank[id];
  }
}

}  // namespace

bool Kiszed(std::string_view& text, std::string_view& token, std::string_view separator) {
  if (text.empty()) return false;
  const std::size_t p = find_separator(text, separator);
  if (p == std::string_view::npos) {
    token = text;
    text = std::string_view();
  } else {
    token = text.substr(0, p);
    text.remove_prefix(p + separator.size());
  }
  return true;
}

void szokoznelkul(std::string& line) { line.erase(std::remove(line.begin(), line.end(), ' '), line.end()); }

ParsedInput parse_input(std::vector<char> text) { return parse_input(std::move(text), random_hash_key()); }

ParsedInput parse_input(std::vector<char> text, std::uint64_t name_key) {
  ParsedInput input;
  char* begin = text.data();
  char* end = begin + text.size();
  input_body(begin, end);
  NameTable table;
  table.key = name_key;
  for_each_input_line(begin, end, [&](InputSection section, std::size_t, char* first, char* last) {
    last = std::remove(first, last, ' ');
    std::string_view line(first, static_cast<std::size_t>(last - first));
    if (section == InputSection::kSchemas) {
      add_comma_list(table, input.schemas, line);
      return;
    }
    std::string_view left;
    Kiszed(line, left, "->");
    add_comma_list(table, input.rhs, line);
    add_comma_list(table, input.lhs, left);
  });
  std::vector<char>().swap(text);  // the names are in the table now
  keep_names_in_byte_order(input, table);
  sort_lists(input.schemas);
  sort_lists(input.lhs);
  sort_lists(input.rhs);
  return input;
}
