// The component shortcuts of step 4 of the overview in preservation.cpp:
// single-attribute components and the graph of left sides, with the lines
// outside K added to the index when a growth first needs closure_F.
#ifndef FDPRESERVE_COMPONENTS_H_
#define FDPRESERVE_COMPONENTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"
#include "watched_closure.h"
#include "engine_id.h"
#include "id_set_table.h"
#include "known_index.h"
#include "work_meter.h"

namespace engine {

// What closures under F need beyond the index: left sides looked up by
// content, components and stored closures. The lines outside K are added
// when a growth first needs closure_F (on most inputs K settles every
// group); the components come later still, once the steps have earned them.
constexpr Id kNoMemo = kNone - 1;

struct ComponentShortcuts {
  bool built = false;              // the lines outside K are in the index
  // The components are built only once the steps' closures have cost as
  // much as building them (times components_after): they only save work,
  // so a growth that ends after a few steps (a small input that loses a
  // dependency early) never pays for a graph of the whole input.
  bool components_built = false;
  std::uint64_t step_work = 0;        // units of the steps' closures run without them
  std::uint64_t components_cost = 0;  // units after which they are built
  std::size_t edge_fanout = 0;
  std::uint32_t first_epoch = 1;
  std::size_t node_count = 0;      // nodes present when built; later ones are learned
  // Only components of two nodes or more share a closure; only they are
  // numbered, and only their left sides are in the table.
  IdSetTable table;                // left side -> the first node with it, in a shared component
  std::vector<Id> attribute_rep;   // component of each attribute (single-attribute left sides)
  std::vector<Id> node_component;  // shared component of each node, or kNone; empty: none shared
  std::vector<Id> component_memo;  // per shared component: entry in `memos`, kNone unknown, kNoMemo none
  IdLists memos;                   // stored closures (live attributes), ascending
  std::size_t memo_budget = 0;
};

// Components of single attributes: edge a -> b for every node {a} -> ..b...
std::vector<Id> attribute_components(const DependencyIndex& index);

// The edges of the graph of left sides between the nodes that come first
// with their left side (first_with_lhs[node] == node): edge P -> Q when
// Q <= P u the right sides of every node with left side P. The other nodes
// have no edges: a node shares its closure with the first one of its left
// side, and edges among equal left sides would be a clique each (learned
// lines and stored groups often repeat a left side). Its scratch is gone on
// return. An attribute on more left sides than `fanout` is not expanded (it
// only loses shortcuts).
IdLists left_side_edges(const DependencyIndex& index, const std::vector<Id>& first_with_lhs, std::size_t fanout,
                        WorkMeter& meter);

// Components of left sides: closure_F(P) holds closure_F(Q) along an edge
// P -> Q, and nodes with one left side are in one component; nodes of one
// component share a closure. `first_with_lhs` as for left_side_edges.
// Returns nothing when the graph has no edge and no two nodes share a left
// side (every component one node).
std::vector<Id> node_components(const DependencyIndex& index, const std::vector<Id>& first_with_lhs,
                                std::size_t fanout, WorkMeter& meter);

// Numbers the components of `shortcuts.node_component` (as node_components
// returns them) that hold two nodes or more, puts their left sides in the
// table and the rest to kNone: a closure only pays to store where nodes
// share it, and every node looked up in vain would cost a slot.
void keep_shared_components(ComponentShortcuts& shortcuts, const DependencyIndex& index,
                            const std::vector<Id>& first_with_lhs, WorkMeter& meter);

// Adds the lines `others` (those outside K) to the index, grouped by left
// side, and sets up what closures under F need; the components come later
// (components_ready), after `components_after` times their cost in steps.
void build_shortcuts(ComponentShortcuts& shortcuts, KnownIndex& known, const IdLists& lhs, const IdLists& rhs,
                     const std::vector<Id>& others, const std::vector<char>& on_left_side, std::size_t budget,
                     std::size_t edge_fanout, std::uint64_t key, WorkMeter& meter, std::uint32_t first_epoch,
                     std::uint64_t components_after);

// Returns whether the components are built, building them first when the
// steps' closures have earned it (see ComponentShortcuts).
bool components_ready(ComponentShortcuts& shortcuts, const DependencyIndex& index, WorkMeter& meter);

// Returns the stored closure of the component of `node`, computing it on
// first use with `run`; kNoMemo when the component is a single node (no
// sharing to gain) or the budget is spent.
Id component_closure(ComponentShortcuts& shortcuts, const DependencyIndex& index, ClosureRun& run, Id node);

}  // namespace engine

#endif  // FDPRESERVE_COMPONENTS_H_
