// Fast dependency-preservation engine over interned attribute ids. Decides
// the same property as preserves_reference in analysis.h, in time close to
// linear in the input for the shapes met in practice.
#ifndef FDPRESERVE_PRESERVATION_H_
#define FDPRESERVE_PRESERVATION_H_

#include <cstddef>

#include "attribute_set.h"

// Returns whether the decomposition `schemas` preserves every dependency
// lhs[i] -> rhs[i]. Attribute ids are below `attribute_count`; `lhs` and `rhs`
// hold the same number of sets. True when there are no dependencies.
bool preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
               const IdLists& rhs);

#endif  // FDPRESERVE_PRESERVATION_H_
