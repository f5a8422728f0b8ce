// The bit-mask closure of step 3 of the overview in preservation.cpp: K as
// pairs of masks of one or two 64-bit words, for inputs with at most 128
// attributes.
#ifndef FDPRESERVE_WORD_CLOSURE_H_
#define FDPRESERVE_WORD_CLOSURE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine_id.h"
#include "work_meter.h"

namespace engine {

// Attributes a mask of two words holds.
constexpr std::size_t kMaxWordAttributes = 128;

// K once more as bit masks, kept when the input has at most 128 attributes.
// There a closure under K is a few passes over two masks per node, with no
// watches to set up: on inputs with thousands of left sides over a few
// dozen attributes, K settles nearly every group and this settles it at
// about half the cost. It is only a shortcut: a group it does not settle
// takes the watched closure as before. Its passes cost up to one more than
// the attributes times the nodes per group, so its total work is capped
// and it is dropped beyond.
struct KnownWords {
  bool on = false;
  std::size_t width = 1;             // 64-bit words per mask: 1 up to 64 attributes, else 2
  std::vector<std::uint64_t> masks;  // per node: the words of its left side, then of its right side
  std::vector<Id> waiting;           // scratch: nodes that may still fire
  std::size_t work = 0;              // node checks so far
  std::size_t budget = 0;
  WorkMeter* meter = nullptr;  // charged with every node check

  std::size_t node_count() const { return masks.size() / (2 * width); }
};

// Appends the node [lhs_begin, lhs_end) -> [rhs_begin, rhs_end) u
// [more_begin, more_end); every id below 64 * width.
void add_word_node(KnownWords& words, const Id* lhs_begin, const Id* lhs_end, const Id* rhs_begin, const Id* rhs_end,
                   const Id* more_begin = nullptr, const Id* more_end = nullptr);

// Returns whether closure_K(X') holds every target, by the words of K;
// false when it does not or the words are off or spent. The nodes that
// fire are all in K, so whatever it finds lies in closure_G.
bool settled_by_words(KnownWords& words, const Id* x_begin, const Id* x_end, const std::vector<Id>& targets);

}  // namespace engine

#endif  // FDPRESERVE_WORD_CLOSURE_H_
