// Strongly connected components of a graph given as adjacency lists: the
// graphs of step 4 of the overview in preservation.cpp.
#ifndef FDPRESERVE_STRONG_COMPONENTS_H_
#define FDPRESERVE_STRONG_COMPONENTS_H_

#include <utility>
#include <vector>

#include "attribute_set.h"
#include "engine_id.h"

namespace engine {

// Strongly connected components (Pearce, iterative) of a graph given as
// adjacency lists; returns the component number of every vertex.
std::vector<Id> strong_components(const IdLists& edges);

// Builds adjacency lists over `vertex_count` vertices from (from, to) pairs,
// which it takes (and frees) so that they are gone before the lists are used.
IdLists adjacency(std::size_t vertex_count, std::vector<std::pair<Id, Id>>&& pairs);

}  // namespace engine

#endif  // FDPRESERVE_STRONG_COMPONENTS_H_
