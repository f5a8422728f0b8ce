// The known set K of step 3 of the overview in preservation.cpp: the one
// index of dependencies, its learned lines and stored group closures.
#ifndef FDPRESERVE_KNOWN_INDEX_H_
#define FDPRESERVE_KNOWN_INDEX_H_

#include <cstddef>
#include <utility>
#include <vector>

#include "watched_closure.h"
#include "engine_id.h"
#include "preservation.h"
#include "word_closure.h"
#include "work_meter.h"

namespace engine {

// dependencies, the learned ones, and for every group whose closure is
// stored a node X' with nothing on its right) and, once a growth needs
// closure_F, the other lines of F, which closures under K do not see. One
// under F takes every node: what K holds beyond F is implied by F, so it
// changes no closure_F and saves a second index of the same lines. The
// words, when kept, hold K alone.
struct KnownIndex {
  DependencyIndex index;
  std::vector<std::pair<Id, Id>> stored_groups;  // (node, group), ascending by node
  std::size_t learned_ids = 0;
  std::size_t learn_budget = 0;
  KnownWords words;

  explicit KnownIndex(DependencyIndex i) : index(std::move(i)) {}
};

// Appends a node that lies in K and belongs to no group.
void add_known_node(KnownIndex& known, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
                    const std::vector<Id>& sinks);

// Starts the words of K from its index, when there are few enough attributes.
void start_words(KnownIndex& known, std::size_t input_ids, const EngineOptions& options, WorkMeter& meter);

// Returns the group whose stored closure node `node` is, or kNone.
Id group_of_node(const KnownIndex& known, Id node);

}  // namespace engine

#endif  // FDPRESERVE_KNOWN_INDEX_H_
