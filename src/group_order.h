// The order in which the groups are settled: deepest first in the graph of
// the dependencies, so that stored closures are there when others need them.
#ifndef FDPRESERVE_GROUP_ORDER_H_
#define FDPRESERVE_GROUP_ORDER_H_

#include <cstddef>
#include <vector>

#include "attribute_set.h"
#include "engine_id.h"
#include "work_meter.h"

namespace engine {

// Returns the groups (keys: their X') in the order to settle them. In the
// graph a -> line -> b for every a in the left side and b in the right side
// of a line, a group's closure lies within what its attributes reach, so a
// group whose attributes all sit downstream of another's is likely part of
// that one's closure; a group is ranked by the most upstream strongly
// connected component among its attributes, and the groups whose rank is
// furthest downstream come first (ties in group order). Then a chain of
// derived dependencies A_i -> A_n is settled from its end, and each growth
// finds the stored closure of the next link instead of walking the chain.
// Only the speed depends on the order. O(attributes + lines + ||F|| +
// groups) time and memory, charged to `meter`.
std::vector<Id> settling_order(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs,
                               const IdLists& group_keys, WorkMeter& meter);

}  // namespace engine

#endif  // FDPRESERVE_GROUP_ORDER_H_
