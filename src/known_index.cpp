// The known set K of step 3 of the overview in preservation.cpp: the one
// index of dependencies, its learned lines and stored group closures.
#include "known_index.h"

#include <algorithm>

namespace engine {

void add_known_node(KnownIndex& known, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
                    const std::vector<Id>& sinks) {
  add_node(known.index, lhs_begin, lhs_end, live, sinks);
  if (known.words.on) {
    known.words.nodes.push_back(
        WordNode{attribute_mask(lhs_begin, lhs_end), attribute_mask(live.data(), live.data() + live.size()) |
                                                         attribute_mask(sinks.data(), sinks.data() + sinks.size())});
  }
}

void start_words(KnownIndex& known, std::size_t input_ids, const EngineOptions& options, WorkMeter& meter) {
  const DependencyIndex& index = known.index;
  if (index.attribute_count > std::min<std::size_t>(options.word_attributes, 64)) return;
  KnownWords& words = known.words;
  words.on = true;
  words.meter = &meter;
  meter.charge(index.size());
  words.nodes.reserve(index.size());
  for (Id node = 0; node < index.size(); ++node) {
    words.nodes.push_back(WordNode{attribute_mask(index.lhs.begin(node), index.lhs.end(node)),
                                   attribute_mask(index.rhs.begin(node), index.rhs.end(node))});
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
