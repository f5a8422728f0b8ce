// Step 2 of the overview in preservation.cpp: lines grouped by a set (their
// left side, or X'), and the groups of lines that need a growth.
#include "grouping.h"

#include <algorithm>
#include <utility>

#include "per_id_lists.h"

namespace engine {

// Turns per-line group numbers into per-group line lists, then folds each group into one
// dependency node. index_groups calls merged_right_side for every group, and that reads
// grouping.lines, so list_lines_by_group has to run first; it also empties group_of, so it can run
// only once per grouping. A node's right side is stored as two ascending runs, the attributes
// flagged in on_left_side and then the others.
void list_lines_by_group(Grouping& grouping) {
  const std::vector<Id>& group_of = grouping.group_of;
  grouping.lines = lists_by_id(grouping.keys.size(), group_of.size(), [&](std::size_t i, auto emit) {
    if (group_of[i] != kNone) emit(group_of[i], static_cast<Id>(i));
  });
  std::vector<Id>().swap(grouping.group_of);  // the lists say it all now
}

void merged_right_side(const Grouping& grouping, std::size_t g, const IdLists& rhs,
                       const std::vector<char>& on_left_side, StampSet& seen, std::vector<Id>& live_part,
                       std::vector<Id>& sink_part) {
  seen.reset();
  live_part.clear();
  sink_part.clear();
  // Marking the key first keeps its attributes out of both parts: with key {1, 2}, right sides {2,
  // 5} and {5, 7} leave 5 and 7, each once.
  for (const Id* k = grouping.keys.begin(g); k != grouping.keys.end(g); ++k) seen.add(*k);
  for (const Id* i = grouping.lines.begin(g); i != grouping.lines.end(g); ++i) {
    for (const Id* b = rhs.begin(*i); b != rhs.end(*i); ++b) {
      if (seen.add(*b)) (on_left_side[*b] ? live_part : sink_part).push_back(*b);
    }
  }
  std::sort(live_part.begin(), live_part.end());
  std::sort(sink_part.begin(), sink_part.end());
}

DependencyIndex index_groups(std::size_t attribute_count, Grouping grouping, const IdLists& rhs,
                             const std::vector<char>& on_left_side, std::uint32_t first_epoch, std::size_t more_nodes) {
  DependencyIndex index(attribute_count);
  StampSet seen(attribute_count, first_epoch);
  std::vector<Id> live_part;
  std::vector<Id> sink_part;
  const std::size_t count = grouping.keys.size();
  index.rhs.starts.reserve(count + more_nodes + 1);
  index.sinks_begin.reserve(count + more_nodes);
  for (std::size_t g = 0; g < count; ++g) {
    merged_right_side(grouping, g, rhs, on_left_side, seen, live_part, sink_part);
    if (grouping.keys.length(g) == 0) index.unconditional.push_back(static_cast<Id>(g));
    index.rhs.ids.insert(index.rhs.ids.end(), live_part.begin(), live_part.end());
    // An offset into the shared ids array, not into this node's part: if the first node has live
    // {3, 5} and sink {8}, it is 2 and the node ends at 3.
    index.sinks_begin.push_back(static_cast<Id>(index.rhs.ids.size()));
    index.rhs.ids.insert(index.rhs.ids.end(), sink_part.begin(), sink_part.end());
    index.rhs.starts.push_back(static_cast<Id>(index.rhs.ids.size()));
  }
  // Moved only after the loop, which still reads the keys.
  index.lhs = std::move(grouping.keys);
  index.lhs.starts.reserve(count + more_nodes + 1);
  index.kind.assign(count, kInK);
  return index;
}

}  // namespace engine
