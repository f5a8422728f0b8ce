// The bit-mask closure of step 3 of the overview in preservation.cpp: K as
// pairs of masks of one or two 64-bit words, for inputs with at most 128
// attributes.
#include "word_closure.h"

#include <array>

namespace engine {

namespace {

template <std::size_t W>
using Mask = std::array<std::uint64_t, W>;

// Builds the mask of an id range in any order; duplicates set the same bit again and an empty or
// null range gives zero. Ids must be below 64 * W, since nothing here checks the index.
template <std::size_t W>
Mask<W> mask_of(const Id* begin, const Id* end) {
  Mask<W> mask{};
  // Id 70 lands in word 1, bit 6. The 64-bit one matters: shifting a plain int that far would be
  // undefined.
  for (const Id* a = begin; a != end; ++a) mask[*a / 64] |= std::uint64_t{1} << (*a % 64);
  return mask;
}

// Returns whether every attribute of `part` is in `whole`.
template <std::size_t W>
bool within(const std::uint64_t* part, const Mask<W>& whole) {
  std::uint64_t outside = 0;
  for (std::size_t i = 0; i < W; ++i) outside |= part[i] & ~whole[i];
  return outside == 0;
}

template <std::size_t W>
void join(Mask<W>& z, const std::uint64_t* more) {
  for (std::size_t i = 0; i < W; ++i) z[i] |= more[i];
}

// Returns closure_K(start), or as much of it as holds `goal`.
template <std::size_t W>
Mask<W> word_closure(KnownWords& words, Mask<W> z, const Mask<W>& goal) {
  const std::uint64_t* masks = words.masks.data();
  const std::size_t nodes = words.node_count();
  // Node n starts at word 2 * W * n: with W = 2, node 3 has its left side in words 12-13 and its
  // right side in 14-15.
  auto lhs = [&](Id node) { return masks + 2 * W * node; };
  auto rhs = [&](Id node) { return masks + 2 * W * node + W; };
  std::vector<Id>& waiting = words.waiting;
  waiting.clear();
  words.work += nodes;
  words.meter->charge(nodes);
  for (Id node = 0; node < nodes; ++node) {
    if (within<W>(rhs(node), z)) continue;  // adds nothing, now or later
    if (!within<W>(lhs(node), z)) {
      // A later node may still supply what this left side lacks, so the node is kept for the
      // passes below.
      waiting.push_back(node);
      continue;
    }
    join<W>(z, rhs(node));
    if (within<W>(goal.data(), z)) return z;
  }
  // Each further pass either gains an attribute or ends the closure.
  for (bool grew = true; grew;) {
    grew = false;
    words.work += waiting.size();
    // The extra unit charges even a pass over an empty list.
    words.meter->charge(waiting.size() + 1);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      const Id node = waiting[k];
      if (within<W>(rhs(node), z)) continue;
      if (!within<W>(lhs(node), z)) {
        // Compacts in place: kept never exceeds k, so no unread entry is overwritten.
        waiting[kept++] = node;
        continue;
      }
      join<W>(z, rhs(node));
      // The right side was not within z, so at least one bit is new; that bounds the passes.
      grew = true;
      if (within<W>(goal.data(), z)) return z;
    }
    waiting.resize(kept);
  }
  return z;
}

template <std::size_t W>
bool settled_in(KnownWords& words, const Id* x_begin, const Id* x_end, const std::vector<Id>& targets) {
  const Mask<W> goal = mask_of<W>(targets.data(), targets.data() + targets.size());
  // The closure may also end without the goal, hence this test. An empty goal always passes.
  return within<W>(goal.data(), word_closure<W>(words, mask_of<W>(x_begin, x_end), goal));
}

template <std::size_t W>
void append_node(KnownWords& words, const Id* lhs_begin, const Id* lhs_end, const Id* rhs_begin, const Id* rhs_end,
                 const Id* more_begin, const Id* more_end) {
  const Mask<W> lhs = mask_of<W>(lhs_begin, lhs_end);
  Mask<W> rhs = mask_of<W>(rhs_begin, rhs_end);
  join<W>(rhs, mask_of<W>(more_begin, more_end).data());
  // Left words go before right words, the order word_closure reads them in.
  words.masks.insert(words.masks.end(), lhs.begin(), lhs.end());
  words.masks.insert(words.masks.end(), rhs.begin(), rhs.end());
}

}  // namespace

void add_word_node(KnownWords& words, const Id* lhs_begin, const Id* lhs_end, const Id* rhs_begin, const Id* rhs_end,
                   const Id* more_begin, const Id* more_end) {
  if (words.width == 1) {
    append_node<1>(words, lhs_begin, lhs_end, rhs_begin, rhs_end, more_begin, more_end);
  } else {
    append_node<2>(words, lhs_begin, lhs_end, rhs_begin, rhs_end, more_begin, more_end);
  }
}

bool settled_by_words(KnownWords& words, const Id* x_begin, const Id* x_end, const std::vector<Id>& targets) {
  // The budget is tested only between closures, so one that has begun may overrun it. After false,
  // grow falls back to the watched closure.
  if (!words.on || words.work > words.budget) return false;
  return words.width == 1 ? settled_in<1>(words, x_begin, x_end, targets)
                          : settled_in<2>(words, x_begin, x_end, targets);
}

}  // namespace engine
