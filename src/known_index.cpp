// The known set K of step 3 of the overview in preservation.cpp: the one
// index of dependencies, its learned lines and stored group closures.
#include "known_index.h"

#include <algorithm>

namespace engine {

void add_known_node(KnownIndex& known, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
                    const std::vector<Id>& sinks) {
  add_node(known.index, lhs_begin, lhs_end, live, sinks);
  if (known.words.on) {
    add_word_node(known.words, lhs_begin, lhs_end, live.data(), live.data() + live.size(), sinks.data(),
                  sinks.data() + sinks.size());
  }
}

void start_words(KnownIndex& known, std::size_t input_ids, const EngineOptions& options, WorkMeter& meter) {
  const DependencyIndex& index = known.index;
  if (index.attribute_count > std::min(options.word_attributes, kMaxWordAttributes)) return;
  KnownWords& words = known.words;
  words.on = true;
  words.width = index.attribute_count <= 64 ? 1 : 2;
  words.meter = &meter;
  meter.charge(index.size());
  words.masks.reserve(2 * words.width * index.size());
  for (Id node = 0; node < index.size(); ++node) {
    add_word_node(words, index.lhs.begin(node), index.lhs.end(node), index.rhs.begin(node), index.rhs.end(node));
  }
  // Enough for thousands of groups over thousands of nodes, and at most a
  // few milliseconds beyond a linear share of the input.
  words.budget = options.word_budget_per_id * input_ids + options.word_budget_fixed;
}

Id group_of_node(const KnownIndex& known, Id node) {
  if (known.index.kind[node] != kStoredGroup) return kNone;
  auto it = std::lower_bound(known.stored_groups.begin(), known.stored_groups.end(), std::make_pair(node, Id{0}));
  return it != known.stored_groups.end() && it->first == node ? it->second : kNone;
}

}  // namespace engine
