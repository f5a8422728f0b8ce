// The per-id list builder: lists of ids turned around, for every id the
// lists that hold it (counts per id, prefix sums, fill).
#ifndef FDPRESERVE_PER_ID_LISTS_H_
#define FDPRESERVE_PER_ID_LISTS_H_

#include <cstddef>
#include <vector>

#include "attribute_set.h"
#include "engine_id.h"

namespace engine {

// Inverts lists of ids below `count`: for every id, the lists that hold it,
// keeping only lists for which keep(list) is true.
template <typename Keep>
IdLists invert(const IdLists& lists, std::size_t count, Keep keep) {
  IdLists inverse;
  inverse.starts.assign(count + 1, 0);
  for (std::size_t j = 0; j < lists.size(); ++j) {
    if (!keep(j)) continue;
    for (const Id* a = lists.begin(j); a != lists.end(j); ++a) ++inverse.starts[*a + 1];
  }
  for (std::size_t a = 0; a < count; ++a) inverse.starts[a + 1] += inverse.starts[a];
  inverse.ids.resize(inverse.starts.back());
  std::vector<Id> fill(inverse.starts.begin(), inverse.starts.end() - 1);
  for (std::size_t j = 0; j < lists.size(); ++j) {
    if (!keep(j)) continue;
    for (const Id* a = lists.begin(j); a != lists.end(j); ++a) inverse.ids[fill[*a]++] = static_cast<Id>(j);
  }
  return inverse;
}

}  // namespace engine

#endif  // FDPRESERVE_PER_ID_LISTS_H_
