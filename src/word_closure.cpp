// The bit-mask closure of step 3 of the overview in preservation.cpp: K as
// pairs of 64-bit masks, for inputs with at most 64 attributes.
#include "word_closure.h"

namespace engine {

std::uint64_t attribute_mask(const Id* begin, const Id* end) {
  std::uint64_t mask = 0;
  for (const Id* a = begin; a != end; ++a) mask |= std::uint64_t{1} << *a;
  return mask;
}

std::uint64_t word_closure(KnownWords& words, std::uint64_t start, std::uint64_t goal) {
  std::uint64_t z = start;
  std::vector<Id>& waiting = words.waiting;
  waiting.clear();
  words.work += words.nodes.size();
  words.meter->charge(words.nodes.size());
  for (Id node = 0; node < words.nodes.size(); ++node) {
    const WordNode& w = words.nodes[node];
    if ((w.rhs & ~z) == 0) continue;  // adds nothing, now or later
    if ((w.lhs & ~z) != 0) {
      waiting.push_back(node);
      continue;
    }
    z |= w.rhs;
    if ((goal & ~z) == 0) return z;
  }
  // Each further pass either gains an attribute or ends the closure.
  for (bool grew = true; grew;) {
    grew = false;
    words.work += waiting.size();
    words.meter->charge(waiting.size() + 1);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      const WordNode& w = words.nodes[waiting[k]];
      if ((w.rhs & ~z) == 0) continue;
      if ((w.lhs & ~z) != 0) {
        waiting[kept++] = waiting[k];
        continue;
      }
      z |= w.rhs;
      grew = true;
      if ((goal & ~z) == 0) return z;
    }
    waiting.resize(kept);
  }
  return z;
}

bool settled_by_words(KnownWords& words, const Id* x_begin, const Id* x_end, const std::vector<Id>& targets) {
  if (!words.on || words.work > words.budget) return false;
  const std::uint64_t goal = attribute_mask(targets.data(), targets.data() + targets.size());
  return (goal & ~word_closure(words, attribute_mask(x_begin, x_end), goal)) == 0;
}

}  // namespace engine
