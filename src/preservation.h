// Fast dependency-preservation engine over interned attribute ids. Decides
// the same property as preserves_reference in analysis.h, in time close to
// linear in the input for the shapes met in practice.
#ifndef FDPRESERVE_PRESERVATION_H_
#define FDPRESERVE_PRESERVATION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"

// Returns whether the decomposition `schemas` preserves every dependency
// lhs[i] -> rhs[i]. Attribute ids are below `attribute_count`; `lhs` and `rhs`
// hold the same number of sets. True when there are no dependencies.
bool preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
               const IdLists& rhs);

// One dependency that the decomposition does not preserve.
struct LostDependency {
  std::size_t index;                   // position of the dependency in lhs/rhs
  std::vector<std::uint32_t> reached;  // Z: closure of lhs[index] under the projections, ascending ids
};

// Returns every dependency lhs[i] -> rhs[i] that the decomposition does not
// preserve, in input order, each with Z = closure of its left side under the
// union of the projections of F onto the schemas (what the textbook Z-growth
// ends with). Empty when all are preserved, and when there are no dependencies.
std::vector<LostDependency> lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                              const IdLists& lhs, const IdLists& rhs);

#endif  // FDPRESERVE_PRESERVATION_H_
