// Stand-in for the fast engine's list of lost dependencies, until the engine
// provides it in preservation.h with this very interface.
#ifndef FDPRESERVE_ENGINE_STAND_IN_H_
#define FDPRESERVE_ENGINE_STAND_IN_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"

// One dependency that the decomposition does not preserve.
struct LostDependency {
  std::size_t index;                   // position of the dependency in the input
  std::vector<std::uint32_t> reached;  // Z, ascending ids
};

// Returns every dependency lhs[i] -> rhs[i] that `schemas` does not preserve,
// in input order, with its Z. Empty when all are preserved.
std::vector<LostDependency> lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                              const IdLists& lhs, const IdLists& rhs);

#endif  // FDPRESERVE_ENGINE_STAND_IN_H_
