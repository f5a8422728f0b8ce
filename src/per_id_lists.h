// The per-id list builder: entries (id, value) gathered into one list per id
// (count per id, prefix sums, fill), and its common use, lists of ids turned
// around so that every id lists the lists that hold it.
#ifndef FDPRESERVE_PER_ID_LISTS_H_
#define FDPRESERVE_PER_ID_LISTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"

// Builds, for every id below `id_count`, the list of the values emitted for
// it, in the order they were emitted. emit_entries(item, emit) is called
// twice for every item below `item_count`, in ascending order (once to count,
// once to fill) and must call emit(id, value) the same way both times, with
// every id below `id_count`. No items: `id_count` empty lists.
// O(id_count + item_count + entries) time, one list of the ids' size beyond
// the result.
template <typename EmitEntries>
IdLists lists_by_id(std::size_t id_count, std::size_t item_count, EmitEntries emit_entries) {
  IdLists lists;
  lists.starts.assign(id_count + 1, 0);
  for (std::size_t item = 0; item < item_count; ++item) {
    emit_entries(item, [&](std::uint32_t id, std::uint32_t) { ++lists.starts[id + 1]; });
  }
  for (std::size_t id = 0; id < id_count; ++id) lists.starts[id + 1] += lists.starts[id];
  lists.ids.resize(lists.starts.back());
  std::vector<std::uint32_t> fill(lists.starts.begin(), lists.starts.end() - 1);
  for (std::size_t item = 0; item < item_count; ++item) {
    emit_entries(item, [&](std::uint32_t id, std::uint32_t value) { lists.ids[fill[id]++] = value; });
  }
  return lists;
}

// Inverts lists of ids below `id_count`: for every id, the numbers of the
// lists that hold it, ascending, keeping only lists j for which keep(j) is
// true. O(id_count + lists + total size of the lists kept).
template <typename Keep>
IdLists invert(const IdLists& lists, std::size_t id_count, Keep keep) {
  return lists_by_id(id_count, lists.size(), [&](std::size_t j, auto emit) {
    if (!keep(j)) return;
    for (const std::uint32_t* a = lists.begin(j); a != lists.end(j); ++a) emit(*a, static_cast<std::uint32_t>(j));
  });
}

// Inverts lists of ids below `id_count`, keeping every list. O(id_count +
// lists + total size).
inline IdLists invert(const IdLists& lists, std::size_t id_count) {
  return invert(lists, id_count, [](std::size_t) { return true; });
}

#endif  // FDPRESERVE_PER_ID_LISTS_H_
