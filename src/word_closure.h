// The bit-mask closure of step 3 of the overview in preservation.cpp: K as
// pairs of 64-bit masks, for inputs with at most 64 attributes.
#ifndef FDPRESERVE_WORD_CLOSURE_H_
#define FDPRESERVE_WORD_CLOSURE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine_id.h"
#include "work_meter.h"

namespace engine {

// K once more as bit masks, kept when the input has at most 64 attributes.
// There a closure under K is a few passes over two words per node, with no
// counters to set up: on inputs with thousands of left sides over a few
// dozen attributes, K settles nearly every group and this settles it at
// about half the cost. It is only a shortcut: a group it does not settle
// takes the counting closure as before. Its passes cost up to 65 times the
// nodes per group, so its total work is capped and it is dropped beyond.
struct WordNode {
  std::uint64_t lhs;
  std::uint64_t rhs;
};

struct KnownWords {
  bool on = false;
  std::vector<WordNode> nodes;  // K's nodes, in the index's order
  std::vector<Id> waiting;      // scratch: nodes that may still fire
  std::size_t work = 0;         // node checks so far
  std::size_t budget = 0;
  WorkMeter* meter = nullptr;  // charged with every node check
};

// Returns the mask of the attributes [begin, end), all below 64.
std::uint64_t attribute_mask(const Id* begin, const Id* end);

// Returns closure_K(start) as a mask, or as much of it as holds `goal`: the
// nodes that fire are all in K, so whatever it returns lies in closure_G.
std::uint64_t word_closure(KnownWords& words, std::uint64_t start, std::uint64_t goal);

// Returns whether closure_K(X') holds every target, by the words of K;
// false when it does not or the words are off or spent.
bool settled_by_words(KnownWords& words, const Id* x_begin, const Id* x_end, const std::vector<Id>& targets);

}  // namespace engine

#endif  // FDPRESERVE_WORD_CLOSURE_H_
