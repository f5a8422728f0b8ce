// Step 2 of the overview in preservation.cpp: lines grouped by a set (their
// left side, or X'), and the groups of lines that need a growth.
#ifndef FDPRESERVE_GROUPING_H_
#define FDPRESERVE_GROUPING_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"
#include "watched_closure.h"
#include "engine_id.h"
#include "id_set_table.h"
#include "stamp_set.h"

namespace engine {

// Grouping lines by a set: every line gets the number of its group, and the
// lines of each group are listed together (in line order).
struct Grouping {
  IdLists keys;              // per group: its set
  IdSetTable table;          // set -> group
  std::vector<Id> group_of;  // per line, kNone for lines left out; freed once listed
  IdLists lines;             // per group: its lines
};

// Lists the lines of every group together, in line order, from
// grouping.group_of (kNone: a line in no group). O(lines + groups).
void list_lines_by_group(Grouping& grouping);

// Fills `live_part` and `sink_part` with the union of rhs over the lines of
// group g, less the group's key, each ascending.
void merged_right_side(const Grouping& grouping, std::size_t g, const IdLists& rhs,
                       const std::vector<char>& on_left_side, StampSet& seen, std::vector<Id>& live_part,
                       std::vector<Id>& sink_part);

// Builds an index with one node per group of `grouping`, whose left side is
// the group's key (moved, not copied) and whose right side is the union of
// rhs over the group's lines; room is left for `more_nodes` nodes.
DependencyIndex index_groups(std::size_t attribute_count, Grouping grouping, const IdLists& rhs,
                             const std::vector<char>& on_left_side, std::uint32_t first_epoch, std::size_t more_nodes);

// The groups of lines that need a growth, and the one index of dependencies.
enum class GroupState : char { kPending, kOnStack, kDone };

struct Groups {
  Grouping grouping;  // key: X' = X & S & L, each member of a cycle given as its representative
  // Per attribute: the member of its cycle of embedded one-attribute lines
  // that stands for it in keys, or kNone; empty when there is no cycle.
  std::vector<Id> representative;
  IdLists uses;       // attribute -> groups with it in X'; built on first use
  bool have_uses = false;
  Id empty_key = kNone;  // the group with an empty X', if any
  std::vector<GroupState> state;
  std::vector<char> reached;  // per group, once done: all targets reached
  std::vector<char> reusable;  // per group: another closure may reach X' (worth storing)
  std::vector<Id> waypoint_of;  // per attribute: its waypoint group, or kNone; sized on first use
  std::vector<Id> memo;       // per group: stored closure_G(X') in `memos`, or kNone
  IdLists memos;              // live attributes, ascending
  std::size_t memo_budget = 0;
  // Complete closures of the first steps of lost groups, kept when every
  // lost line is listed (see add_fixpoint): closure_G(S) with every sink,
  // ascending, for a set S that a group without lines holds as its X'.
  bool keep_fixpoints = false;
  IdSetTable fixpoint_table;           // the sets S tried, each once
  IdLists fixpoint_sets;
  std::vector<Id> fixpoint_of_group;  // per group: its entry in `fixpoints`, or kNone; sized on first use
  IdLists fixpoints;
  std::vector<int> fixpoint_score;  // per fixpoint: growths it served less those that ran out of credit
};

}  // namespace engine

#endif  // FDPRESERVE_GROUPING_H_
