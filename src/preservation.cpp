// The fast preservation test.
//
// A decomposition R1..Rk preserves F when every X -> Y of F follows from G,
// the union of the projections of F onto the schemas: Y <= closure_G(X). The
// textbook computes closure_G(X) by the Z-growth, Z += closure_F(Z & Ri) & Ri
// over all schemas until nothing changes. Every step of it proves that
// T = Z & Ri -> (closure_F(T) & Ri) \ T lies in the projection onto Ri, hence
// in G. This file computes the same closures with the work shared:
//
//  1. Lines that need no closure: Y <= X, or X u Y inside one schema (such a
//     dependency is in G). The schema test tries the schema at the line's
//     position and the last one that held a line, then the schemas of the
//     rarest attribute, or, when that attribute is in many schemas, the
//     narrow schemas that hold its pair with the second-rarest (a sorted pair
//     index) plus the wide schemas that hold it.
//  2. Only distinct content is worked on. Dependencies are indexed once per
//     distinct left side, right sides merged. The remaining lines are grouped
//     by X' = X & S & L, where S is the set of attributes in some schema and
//     L those on some left side of F: an attribute in no schema never lies in
//     a T, and one on no left side adds only itself to a closure, so
//     closure_G(X) = X u closure_G(X') and lines with one X' share one
//     growth. Targets are Y \ X; one in no schema is never gained.
//  3. Per group, Z starts as closure_K(X') under the known set K: the
//     embedded dependencies and every T -> gained that a step proved (each
//     stores at most twice its schema's width, never a whole Z). It is a
//     linear-time closure (each node watches one left-side attribute) that
//     later steps resume rather than restart. Only if it misses a target is
//     C = closure_F(X') computed: a schema can gain only attributes of
//     C \ Z, so only schemas that hold one are visited, each again only after
//     Z gained one of its attributes while it still has something to gain (a
//     per-schema count of gainable members). C is computed in slices that
//     double, and the schemas its new members make candidates are visited
//     before the next slice, so a growth that ends near X' does not pay for
//     the whole of C.
//     K and F share one index: closures under K never see the lines outside
//     K, and closures under F also use K's learned lines, which F implies.
//     With at most 128 attributes, K is also kept as pairs of bit masks, and
//     closure_K(X') is first tried as passes over them (within a budget of
//     node checks); only a group that this does not settle goes on.
//  4. closure_F(T) is skipped when it is known to cover the schema's gains:
//     when the strongly connected components of single attributes (edges
//     a -> b for {a} -> ..b..) make T reach every attribute of X' (then it
//     holds all of C), or when T is itself a left side of F whose component
//     in the graph of left sides (P -> Q when Q <= P u rhs(P)) has a stored
//     closure; otherwise it stops as soon as the schema's gains are reached.
//     These components are built only once the steps' closures have cost
//     as much as building them, so a growth that ends after a few steps
//     never pays for a graph of the whole input.
//  5. Reuse of growths. Groups are settled deepest first in the graph of
//     the dependencies (group_order.h). When a group's growth ends, what it
//     proved is stored: its Z, and its targets when it reached them (all of
//     closure_G(X') when the growth went to the fixpoint, part of it
//     otherwise), and K gets a node X' with nothing on its right: a later
//     closure under K that fires it holds X', hence all of that closure, and
//     looks its targets up there. So a chain of derived dependencies
//     A_i -> A_n costs constant work per line, not the rest of the chain.
//     Such a node adds nothing to the closure itself, so a closure looks at
//     them only while what it spent on them stays within the rest of its
//     work plus a small allowance; past it they are left unlooked at (sound:
//     that only lets a growth stop early less often).
//     And a group whose Z grew long gets a waypoint: the first attribute its
//     closure derived becomes a group of its own with no lines, grown towards
//     the same targets and stored, so that the many groups that enter one
//     long chain through one attribute pay for the chain once in all.
//     When K alone did not settle a growth and Z holds the X' of a group
//     not yet done (found through an index from attributes to groups), the
//     growth steps aside: that group is grown to its fixpoint and stored,
//     and the growth starts again (each group is stored at most once, so at
//     most one restart per group).
//     When every lost line is listed (the verdict stops at the first), a
//     lost group whose Z grew long also leaves a fixpoint: the first step S
//     of its growth (what the node that derived its first attribute gave)
//     is grown once to closure_G(S), every sink joined, and K gets a node
//     S -> {} for it. A later closure under K that fires that node takes
//     the fixpoint whole and goes on beside it, visiting only schemas that
//     hold an attribute outside it (z_growth.h), so thousands of lost
//     groups that enter one long chain through one step walk it once in
//     all. That runs on credit: past a few units per member of the
//     fixpoint, the growth starts again without it.
//  6. Attributes on no left side ("sinks") are joined to a closure only when
//     they are targets, so a wide right side such as H -> H1..Hw costs its
//     width once, not once per growth that reaches H.
//
// Stored closures and learned dependencies each stay within a budget of the
// input's size; past it the engine simply stops storing (still exact). All
// thresholds and budgets are fields of EngineOptions.
//
// The race. Each shortcut is fast on the inputs it was built for and has an
// input just past it where it falls back to work repeated per group. So the
// steps above (the accelerated path) charge every elementary step to a work
// meter and run against the plain Z-growth of plain_growth.h, whose cost is
// known: the accelerated path gets an allowance that grows with the plain
// path's work, and whichever ends the test first answers. Both are exact.
// The schedule and its bound are at run_test at the end of the file: on
// inputs of at most 65,536 ids the engine's work is under twice the plain
// path's, with a plain unit valued at the 4 accelerated ones it costs in
// time; on larger ones it is under 25 times that plus 256 units per id,
// and the accelerated path keeps most of the time of each round.
//
// Cost. Step 1 is O(|X u Y| log w) per line when the rarest attribute's
// schemas are few or narrow, and O(|X u Y| c) with c the wide schemas holding
// it otherwise; step 2 is linear in the input (hash tables). A growth costs
// the closures it runs, each linear in the part of the index it touches
// (Beeri and Bernstein), plus the width of every schema it visits.
// Worst case, with no shortcut applying: each of the g groups that K does
// not settle visits O(sum |Ri|) schemas (a schema is revisited only after Z
// gained one of its attributes), each running one closure_F in O(||F||), so
// O(g * sum |Ri| * ||F||) for this path alone. The race caps it by the plain
// path's O(g (N + k ||F||)) for k schemas (its closure per schema is resumed,
// never restarted), so the engine's worst case is O(g (N + k ||F||)) time,
// still cubic in the input size, with memory linear in the input plus the
// plain path's work on one left side. Approaching it takes many distinct left
// sides that K does not settle and whose growths gain one attribute per
// schema along long chains of schemas, with step closures that are long and
// meet no shortcut: no strongly connected components, attributes on more
// than 64 left sides (which hides the graph of left sides), and no other
// group's left side on the way.
//
// Where the steps live: step 1 in embedded_lines.h, step 2's grouping in
// grouping.h (with the id-set table of id_set_table.h), the closure of
// steps 3 and 4 in watched_closure.h, K in known_index.h and its
// bit-mask form in word_closure.h, the component shortcuts of step 4 in
// components.h, the order of step 5 in group_order.h, and the growth of one
// group (steps 3 to 6) in z_growth.h.
// This file sets up the groups and K, settles the groups in turn, and runs
// the race below with its bound.
#include "preservation.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "components.h"
#include "strong_components.h"
#include "watched_closure.h"
#include "embedded_lines.h"
#include "engine_id.h"
#include "group_order.h"
#include "grouping.h"
#include "keyed_hash.h"
#include "known_index.h"
#include "word_closure.h"
#include "z_growth.h"

namespace engine {
namespace {

// The whole test.

// Returns the size of the input in ids: the scale of every budget.
std::size_t input_ids_of(const IdLists& schemas, const IdLists& lhs, const IdLists& rhs) {
  return schemas.ids.size() + lhs.ids.size() + rhs.ids.size() + schemas.size() + lhs.size();
}

struct TestSetup {
  const IdLists& schemas;
  const IdLists& lhs;
  const IdLists& rhs;
  std::size_t attribute_count;
  const EngineOptions& options;
  std::uint32_t first_epoch;
  std::size_t input_ids;  // size of the input in ids: the scale of every budget
  WorkMeter& meter;
  SchemaIndex schema_index;

  TestSetup(std::size_t n, const IdLists& s, const IdLists& l, const IdLists& r, const EngineOptions& o, WorkMeter& m)
      : schemas(s),
        lhs(l),
        rhs(r),
        attribute_count(n),
        options(o),
        first_epoch(o.first_epoch),
        input_ids(input_ids_of(s, l, r)),
        meter(m),
        schema_index(s, n, o, m) {}
};

// Step 2 for the pending lines: groups them by X' = X & S & L and collects
// each group's targets.
// This and the other steps that run_accelerated calls are not inlined into
// it: inlined, all their locals would share its frame, and the tool runs
// on a 32 KB stack (ulimit -s 32), which the address sanitizer's redzones
// nearly fill.
// Returns, per attribute, the attribute that stands for it in the keys of
// step 2: the least member of its strongly connected component in the graph
// of the embedded lines with one attribute on the left (a -> b for each b of
// the right side), or kNone for an attribute that is alone in its
// component; empty when no component has two members. Members of one
// component derive each other under K, which G implies, so closure_G is the
// same from either: left sides that differ only by members of one cycle (N
// lines a_i -> t over a ring of embedded a_i -> a_i+1, say) share one group
// and one growth, where each would otherwise walk the whole ring.
// O(lines + attributes).
[[gnu::noinline]] std::vector<Id> cycle_representatives(const TestSetup& setup, const std::vector<char>& embedded) {
  std::vector<std::pair<Id, Id>> edges;
  setup.meter.charge(setup.lhs.size());
  for (std::size_t i = 0; i < setup.lhs.size(); ++i) {
    if (!embedded[i] || setup.lhs.length(i) != 1) continue;
    setup.meter.charge(2 * setup.rhs.length(i));
    const Id a = *setup.lhs.begin(i);
    for (const Id* b = setup.rhs.begin(i); b != setup.rhs.end(i); ++b) {
      if (*b != a) edges.emplace_back(a, *b);
    }
  }
  if (edges.empty()) return {};
  setup.meter.charge(4 * (edges.size() + setup.attribute_count));
  const std::vector<Id> component = strong_components(adjacency(setup.attribute_count, std::move(edges)));
  std::vector<Id> least(setup.attribute_count, kNone);  // per component
  std::vector<Id> members(setup.attribute_count, 0);    // per component
  for (Id a = 0; a < setup.attribute_count; ++a) {
    if (least[component[a]] == kNone) least[component[a]] = a;
    ++members[component[a]];
  }
  std::vector<Id> representative(setup.attribute_count, kNone);
  bool any = false;
  for (Id a = 0; a < setup.attribute_count; ++a) {
    if (members[component[a]] > 1) {
      representative[a] = least[component[a]];
      any = true;
    }
  }
  if (!any) representative.clear();
  return representative;
}

[[gnu::noinline]] Groups group_pending(const TestSetup& setup, const std::vector<Id>& pending, const IdLists& by_attribute,
                     const std::vector<char>& on_left_side, const std::vector<char>& embedded) {
  Groups groups;
  groups.representative = cycle_representatives(setup, embedded);
  const std::vector<Id>& representative = groups.representative;
  Grouping& grouping = groups.grouping;
  grouping.table.key = setup.options.hash_key;
  grouping.group_of.assign(setup.lhs.size(), kNone);
  std::vector<Id> key;
  for (Id i : pending) {
    setup.meter.charge(1 + 2 * setup.lhs.length(i));
    key.clear();
    for (const Id* a = setup.lhs.begin(i); a != setup.lhs.end(i); ++a) {
      if (by_attribute.length(*a) > 0 && on_left_side[*a]) {
        key.push_back(representative.empty() || representative[*a] == kNone ? *a : representative[*a]);
      }
    }
    if (!representative.empty()) {
      setup.meter.charge(key.size() * search_units(key.size()));
      std::sort(key.begin(), key.end());
      key.erase(std::unique(key.begin(), key.end()), key.end());
    }
    grouping.group_of[i] = find_or_add_set(grouping.table, grouping.keys, key.data(), key.data() + key.size());
  }
  list_lines_by_group(grouping);
  grouping.table = IdSetTable{};  // the groups are known by number from here on
  const std::size_t count = grouping.keys.size();
  for (Id g = 0; g < count; ++g) {
    if (grouping.keys.length(g) == 0) groups.empty_key = g;
  }
  groups.state.assign(count, GroupState::kPending);
  groups.reached.assign(count, 0);
  groups.memo.assign(count, kNone);
  groups.memo_budget = setup.options.memo_budget_per_id * setup.input_ids + setup.options.budget_fixed;
  return groups;
}

// Marks the groups whose X' another closure may reach, so that storing
// their growths can pay: X' is empty (in every closure), or holds an
// attribute that some line derives or that another group starts from. Any
// other X' is reached only by a closure that starts from it: this group's.
[[gnu::noinline]] void mark_reusable_groups(const TestSetup& setup, Groups& groups) {
  const IdLists& keys = groups.grouping.keys;
  setup.meter.charge(setup.attribute_count + setup.rhs.ids.size() + 2 * keys.ids.size() + keys.size());
  std::vector<Id> reach(setup.attribute_count, 0);  // 2 on a right side, else groups starting from it
  for (Id a : setup.rhs.ids) reach[a] = 2;
  for (Id a : keys.ids) reach[a] = std::min<Id>(2, reach[a] + 1);
  groups.reusable.assign(keys.size(), 0);
  for (Id g = 0; g < keys.size(); ++g) {
    bool reusable = keys.length(g) == 0;
    for (const Id* a = keys.begin(g); a != keys.end(g) && !reusable; ++a) reusable = reach[*a] == 2;
    groups.reusable[g] = reusable;
  }
}

// K: the embedded lines grouped by left side, then one node per group.
[[gnu::noinline]] KnownIndex index_known(const TestSetup& setup, const std::vector<char>& embedded,
                       const std::vector<char>& on_left_side) {
  Grouping by_lhs;
  by_lhs.table.key = setup.options.hash_key;
  by_lhs.group_of.assign(setup.lhs.size(), kNone);
  setup.meter.charge(setup.attribute_count + setup.lhs.size());
  for (std::size_t i = 0; i < setup.lhs.size(); ++i) {
    if (embedded[i]) setup.meter.charge(1 + 2 * (setup.lhs.length(i) + setup.rhs.length(i)));
    if (embedded[i])
      by_lhs.group_of[i] = find_or_add_set(by_lhs.table, by_lhs.keys, setup.lhs.begin(i), setup.lhs.end(i));
  }
  list_lines_by_group(by_lhs);
  KnownIndex known(
      index_groups(setup.attribute_count, std::move(by_lhs), setup.rhs, on_left_side, setup.first_epoch, 0));
  known.learn_budget = setup.options.learn_budget_per_id * setup.input_ids + setup.options.budget_fixed;
  if (setup.options.word_closures) start_words(known, setup.input_ids, setup.options, setup.meter);
  return known;
}

// Adds a group X' = [begin, end) (ascending) with no lines, done (it has
// none to report), and returns its number.
Id add_group_without_lines(Groups& groups, const Id* begin, const Id* end, bool reusable, WorkMeter& meter) {
  meter.charge(8 + static_cast<std::size_t>(end - begin));
  Grouping& grouping = groups.grouping;
  const auto w = static_cast<Id>(grouping.keys.size());
  grouping.keys.ids.insert(grouping.keys.ids.end(), begin, end);
  grouping.keys.starts.push_back(static_cast<Id>(grouping.keys.ids.size()));
  grouping.lines.starts.push_back(grouping.lines.starts.back());
  groups.state.push_back(GroupState::kDone);
  groups.reached.push_back(1);
  groups.memo.push_back(kNone);
  groups.reusable.push_back(reusable ? 1 : 0);
  return w;
}

// Gives the attribute `a`, which the growth of group g derived first, a
// group of its own, X' = {a} with no lines, and grows it towards g's targets
// and stores it (unless `a` has one already). Every later closure that
// joins `a` fires its node and looks its targets up in what it stored: when
// many groups enter one long chain through one attribute, each pays for the
// chain once in all, not once per group. Its closure lies within g's, so
// it costs at most what g's growth cost.
void add_waypoint(const GrowthInputs& inputs, ComponentShortcuts& shortcuts, KnownIndex& known, Groups& groups,
                  GrowthScratch& scratch, Id g, Id a) {
  if (groups.waypoint_of.empty()) groups.waypoint_of.assign(inputs.on_left_side.size(), kNone);
  if (groups.waypoint_of[a] != kNone) return;
  const Id w = add_group_without_lines(groups, &a, &a + 1, true, inputs.meter);
  groups.waypoint_of[a] = w;
  const GrowthResult r = grow_z(inputs, shortcuts, known, groups, scratch, w, Goal::kTargets, /*may_demand=*/false, g);
  if (r.z_grown && r.reached) store_group_closure(groups, known, scratch, inputs.on_left_side, inputs.meter, w, true);
}

// Returns the whole Z of the growth that gave `r`, ascending: the scratch's
// Z, or the stored fixpoint it reached with what it held beside it.
std::vector<Id> sorted_z(const Groups& groups, const GrowthScratch& scratch, const GrowthResult& r, WorkMeter& meter) {
  std::vector<Id> z;
  if (r.fixpoint == kNone) {
    z = scratch.z.members;
    meter.charge(2 * z.size());
    std::sort(z.begin(), z.end());
    return z;
  }
  std::vector<Id> beside = scratch.beside_members;
  meter.charge(2 * beside.size() + groups.fixpoints.length(r.fixpoint));
  std::sort(beside.begin(), beside.end());
  z.resize(beside.size() + groups.fixpoints.length(r.fixpoint));
  std::merge(beside.begin(), beside.end(), groups.fixpoints.begin(r.fixpoint), groups.fixpoints.end(r.fixpoint),
             z.begin());
  return z;
}

// Returns the first step of a growth that gave `r` for group g: the live
// right side, less X', of the node that joined its first derived
// attribute, or that attribute alone when no node did.
std::vector<Id> first_step(const KnownIndex& known, const Groups& groups, const GrowthResult& r, Id g,
                           WorkMeter& meter) {
  std::vector<Id> step;
  if (r.first_node != kNone) {
    const DependencyIndex& index = known.index;
    const Id* x_begin = groups.grouping.keys.begin(g);
    const Id* x_end = groups.grouping.keys.end(g);
    const Id* live_end = index.rhs.ids.data() + index.sinks_begin[r.first_node];
    meter.charge(static_cast<std::size_t>(live_end - index.rhs.begin(r.first_node)) *
                 search_units(static_cast<std::size_t>(x_end - x_begin)));
    for (const Id* b = index.rhs.begin(r.first_node); b != live_end; ++b) {
      if (!std::binary_search(x_begin, x_end, *b)) step.push_back(*b);
    }
  }
  if (step.empty()) step.push_back(r.first_derived);
  return step;
}

// Gives the first step S of lost group g's growth (see first_step) a stored
// fixpoint: closure_G(S) with every sink, grown once as a group of its own
// with no lines (unless S was tried before), and a node S -> {} in K that
// says where it is. Every later growth whose closure under K fires that
// node takes the fixpoint whole (ZGrowth::grow_beside_fixpoint), so that
// when many lost groups enter one long chain through one step, listing
// their lost lines walks the chain once in all, not once per group. S lies
// in closure_G(X'), so its growth lies within g's fixpoint; the fixpoints
// share the budget of stored closures.
void add_fixpoint(const GrowthInputs& inputs, ComponentShortcuts& shortcuts, KnownIndex& known, Groups& groups,
                  GrowthScratch& scratch, Id g, const GrowthResult& growth) {
  const std::vector<Id> step = first_step(known, groups, growth, g, inputs.meter);
  inputs.meter.charge(2 * step.size());
  const auto tried = static_cast<Id>(groups.fixpoint_sets.size());
  if (groups.fixpoint_table.key == 0) groups.fixpoint_table.key = inputs.options.hash_key;
  if (find_or_add_set(groups.fixpoint_table, groups.fixpoint_sets, step.data(), step.data() + step.size()) != tried) {
    return;
  }
  const Id w = add_group_without_lines(groups, step.data(), step.data() + step.size(), false, inputs.meter);
  const GrowthResult r = grow_z(inputs, shortcuts, known, groups, scratch, w, Goal::kReport, /*may_demand=*/false, g);
  const std::vector<Id> z = sorted_z(groups, scratch, r, inputs.meter);
  if (groups.memos.ids.size() + groups.fixpoints.ids.size() + z.size() > groups.memo_budget) return;
  inputs.meter.charge(z.size());
  groups.fixpoints.ids.insert(groups.fixpoints.ids.end(), z.begin(), z.end());
  groups.fixpoints.starts.push_back(static_cast<Id>(groups.fixpoints.ids.size()));
  groups.fixpoint_score.push_back(0);
  groups.fixpoint_of_group.resize(groups.grouping.keys.size(), kNone);
  groups.fixpoint_of_group[w] = static_cast<Id>(groups.fixpoints.size() - 1);
  const std::vector<Id> nothing;
  const Id node = add_node(known.index, step.data(), step.data() + step.size(), nothing, nothing, kStoredGroup);
  known.stored_groups.emplace_back(node, w);
}

// Whether a growth that missed its targets should leave a fixpoint for the
// groups after it (see add_fixpoint).
bool leaves_fixpoint(const GrowthInputs& inputs, const Groups& groups, const GrowthScratch& scratch,
                     const GrowthResult& r) {
  return groups.keep_fixpoints && !r.reached && r.z_grown && r.first_derived != kNone &&
         scratch.z.members.size() >= inputs.options.waypoint_closure;
}

// Settles group g, growing first every group it demands (step 5). Returns
// false when some group settled on the way has a target it does not reach.
[[gnu::noinline]] bool settle_group(const GrowthInputs& inputs, ComponentShortcuts& shortcuts, KnownIndex& known, Groups& groups,
                  GrowthScratch& scratch, Id g) {
  std::vector<Id> stack{g};
  groups.state[g] = GroupState::kOnStack;
  bool all_reached = true;
  while (!stack.empty()) {
    const Id top = stack.back();
    const Goal goal = stack.size() > 1 ? Goal::kFixpoint : Goal::kTargets;
    const GrowthResult r = grow_z(inputs, shortcuts, known, groups, scratch, top, goal, /*may_demand=*/true, top);
    if (r.demanded != kNone) {
      groups.state[r.demanded] = GroupState::kOnStack;
      stack.push_back(r.demanded);
      continue;
    }
    if (r.z_grown && (r.complete || r.reached) && groups.reusable[top]) {
      store_group_closure(groups, known, scratch, inputs.on_left_side, inputs.meter, top, r.reached);
    }
    groups.state[top] = GroupState::kDone;
    groups.reached[top] = r.reached;
    if (stack.size() == 1 && r.z_grown && r.reached && r.first_derived != kNone &&
        scratch.z.members.size() >= inputs.options.waypoint_closure) {
      add_waypoint(inputs, shortcuts, known, groups, scratch, top, r.first_derived);
    }
    if (stack.size() == 1 && leaves_fixpoint(inputs, groups, scratch, r)) {
      add_fixpoint(inputs, shortcuts, known, groups, scratch, top, r);
    }
    all_reached = all_reached && r.reached;
    stack.pop_back();
  }
  return all_reached;
}

// Returns the part of Z that group g's lost lines share (Z less X'), from
// the growth that gave `r`: kept once per content in `parts`, and when Z is
// a stored fixpoint and X' with nothing else beside it, that fixpoint's own
// copy, made once (`fixpoint_parts`), so that its width is paid once, not
// per group.
std::shared_ptr<const std::vector<Id>> lost_part(const Groups& groups, const GrowthScratch& scratch,
                                                 const GrowthResult& r, Id g, SharedParts& parts,
                                                 std::vector<std::shared_ptr<const std::vector<Id>>>& fixpoint_parts,
                                                 WorkMeter& meter) {
  const Id* x_begin = groups.grouping.keys.begin(g);
  const Id* x_end = groups.grouping.keys.end(g);
  const auto x_length = static_cast<std::size_t>(x_end - x_begin);
  // A key that holds a cycle's representative is not inside every line's
  // left side: Z keeps the representatives, and only the rest of X' is left
  // out (each line adds its own left side back).
  std::vector<Id> own_key;
  const Id* out_begin = x_begin;
  const Id* out_end = x_end;
  if (!groups.representative.empty()) {
    meter.charge(x_length);
    for (const Id* a = x_begin; a != x_end; ++a) {
      if (groups.representative[*a] == kNone) own_key.push_back(*a);
    }
    if (own_key.size() != x_length) {
      out_begin = own_key.data();
      out_end = own_key.data() + own_key.size();
    }
  }
  if (r.fixpoint != kNone && out_begin == x_begin) {
    const Id* w_begin = groups.fixpoints.begin(r.fixpoint);
    const Id* w_end = groups.fixpoints.end(r.fixpoint);
    meter.charge((x_length + 1) * search_units(static_cast<std::size_t>(w_end - w_begin)) +
                 scratch.beside_members.size());
    bool only_fixpoint = scratch.beside_members.size() <= x_length;  // beside holds X' (none of it in W)
    for (const Id* a = x_begin; a != x_end && only_fixpoint; ++a) only_fixpoint = !std::binary_search(w_begin, w_end, *a);
    if (only_fixpoint) {
      if (fixpoint_parts.size() <= r.fixpoint) fixpoint_parts.resize(r.fixpoint + 1);
      if (!fixpoint_parts[r.fixpoint]) {
        meter.charge(4 * static_cast<std::size_t>(w_end - w_begin));
        fixpoint_parts[r.fixpoint] = parts.share_beyond(std::vector<Id>(w_begin, w_end), x_begin, x_begin);
      }
      return fixpoint_parts[r.fixpoint];
    }
  }
  std::vector<Id> sorted = sorted_z(groups, scratch, r, meter);
  meter.charge(2 * sorted.size() + x_length);
  return parts.share_beyond(std::move(sorted), out_begin, out_end);
}

// Runs the accelerated test, charging `meter` (which throws WorkBudgetSpent
// once its limit is spent); returns whether every dependency is preserved,
// stopping at the first lost one when `after_loss` says so. Otherwise `lost`
// receives every lost line with its Z, in line order.
[[gnu::noinline]] bool run_accelerated(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
                     const EngineOptions& options, AfterLoss after_loss, WorkMeter& meter,
                     std::vector<LostDependency>& lost) {
  TestSetup setup(attribute_count, schemas, lhs, rhs, options, meter);
  std::vector<char> embedded(lhs.size(), 0);
  const std::vector<Id> pending = lines_needing_closure(setup.schema_index, lhs, rhs, embedded);
  if (pending.empty()) return true;

  meter.charge(setup.input_ids + 2 * attribute_count);  // the indexes built below
  const IdLists& by_attribute = schemas_of(setup.schema_index);
  std::vector<char> on_left_side(attribute_count, 0);
  for (Id a : lhs.ids) on_left_side[a] = 1;
  Groups groups = group_pending(setup, pending, by_attribute, on_left_side, embedded);
  groups.keep_fixpoints = after_loss == AfterLoss::kContinue;
  mark_reusable_groups(setup, groups);
  KnownIndex known = index_known(setup, embedded, on_left_side);
  // On the heap, to spare a small stack (see group_pending).
  const auto shortcuts_on_heap = std::make_unique<ComponentShortcuts>();
  const auto scratch_on_heap = std::make_unique<GrowthScratch>(attribute_count, schemas.size(), meter, setup.first_epoch);
  ComponentShortcuts& shortcuts = *shortcuts_on_heap;
  GrowthScratch& scratch = *scratch_on_heap;
  for (NodeWatches* w : {&scratch.z_watches, &scratch.c_watches, &scratch.f_watches}) {
    w->position_limit = std::min<Id>(options.watch_position_limit, kWatchPositionLimit);
  }
  const GrowthInputs inputs(schemas, by_attribute, on_left_side, lhs, rhs, pending,
                            options.memo_budget_per_id * setup.input_ids + options.budget_fixed, options, meter);

  bool all_preserved = true;
  for (Id g : settling_order(attribute_count, lhs, rhs, groups.grouping.keys, meter)) {
    if (groups.state[g] == GroupState::kDone) continue;
    if (!settle_group(inputs, shortcuts, known, groups, scratch, g)) {
      all_preserved = false;
      if (after_loss == AfterLoss::kStop) return false;
    }
  }
  if (all_preserved) return true;
  // Every line of a group that missed a target is checked against the
  // group's whole Z (all sinks joined) plus its own left side, which X' left
  // out: closure_G(X) = X u closure_G(X').
  // The group's Z is sorted and kept once, less X', shared by its lost
  // lines and by every other group that reaches the same beyond its X'.
  SharedParts parts(options.hash_key);
  std::vector<std::shared_ptr<const std::vector<Id>>> fixpoint_parts;  // per stored fixpoint, made on first use
  for (Id g = 0; g < groups.grouping.keys.size(); ++g) {
    if (groups.reached[g]) continue;
    const GrowthResult r = grow_z(inputs, shortcuts, known, groups, scratch, g, Goal::kReport, /*may_demand=*/false, g);
    const auto z = lost_part(groups, scratch, r, g, parts, fixpoint_parts, meter);
    if (leaves_fixpoint(inputs, groups, scratch, r)) {
      add_fixpoint(inputs, shortcuts, known, groups, scratch, g, r);
    }
    for (const Id* i = groups.grouping.lines.begin(g); i != groups.grouping.lines.end(g); ++i) {
      meter.charge(1 + 2 * rhs.length(*i) + lhs.length(*i));
      if (!missing_of(*z, lhs, rhs, *i).empty()) lost.push_back(LostDependency{*i, z});
    }
  }
  std::sort(lost.begin(), lost.end(),
            [](const LostDependency& a, const LostDependency& b) { return a.index < b.index; });
  return false;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > ~b ? ~std::uint64_t{0} : a + b; }

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > ~std::uint64_t{0} / b ? ~std::uint64_t{0} : a * b;
}

// The race between the two paths (see the overview). Both are paused and
// resumed, never restarted; whichever ends the test first gives the answer
// (both compute the same verdict and lost list, each exactly), and the
// other is abandoned at once. Work is compared in one currency: a plain
// unit counts as c = plain_unit_cost accelerated units, the ratio of their
// costs in time (bench/unit_cost_main.cpp measures it: on the benchmark
// families, the real workloads and the performance fuzzer's finds, from
// 0.2 to 13, most between 1 and 9; c = 4). W below is the plain path's
// work alone on the input, A the accelerated path's, T = A + c P the
// engine's with P the plain units it ran.
//
// Small inputs (at most plain_head_start_ids ids, N ids): the plain path
// leads. It works up to P_0 = plain_head_start_per_id N +
// plain_head_start_fixed units first (so an input that loses a dependency
// early is answered before the accelerated path sets up over the whole
// input); then, in rounds r = 0, 1, ..., the
// accelerated path works until its total reaches c P_r, and the plain path
// until its total reaches P_(r+1) = 2 P_r. Bound: if the plain path ends
// the test, the accelerated path has spent at most c P_r with the plain
// path past P_r (it was paused there), so A < c W and T < 2 c W. If the
// accelerated path ends it in round r, A <= c P_r and the plain path,
// paused at p >= P_r, had not finished: P = p < W, so again T < 2 c W. So
// on every small input, whatever the shortcuts do,
//     T < 2 c W,
// twice the plain path's work in the common currency. In the other
// direction, when the accelerated path ends the test in round r >= 1 with
// work A > c P_(r-1), the plain path has worked about P_r = 2 P_(r-1), so
// T is at most about 3 A plus the head start.
//
// Large inputs: the accelerated path leads, since there the plain path
// would rarely win and its share of every round is time taken from the
// path that does. Round r lets the accelerated path's total reach L_r =
// B_0 (2^(r+1) - 1), B_0 = grant_per_id N + grant_fixed; when it has spent
// L_r, the plain path may work until c P reaches L_r / d, d =
// large_plain_divisor (P rounded down), and the accelerated path goes on.
// Bound: when the plain path ends the test after round R >= 1, it was
// paused after round R - 1 with c P > L_(R-1) / d - c, so L_(R-1) < d c W
// and A <= L_R <= 3 L_(R-1) < 3 d c W; the same holds when the accelerated
// path ends the test in round R >= 1; in round 0, A <= B_0. So
//     T < (1 + 3d) c W + B_0,
// 25 times with d = 8. In the other direction the plain path takes at
// most an eighth of the accelerated path's time in each round: the
// benchmark families that the shortcuts settle over several rounds (words64
// at 32,000 lines, say) lose little to it.
//
// Memory. The plain path's tables of closure states follow its work on one
// left side, and on a long chain of schemas that work, and so the tables,
// grow with the square of the input (one growth's closures reach the whole
// chain in every schema). Once the tables pass a slot per
// plain_table_ids_per_slot ids plus plain_table_slots_fixed (checked between feeds, so
// they end below twice that plus one feed's closure, linear in the input),
// the plain path withdraws: its memory is freed, it does no further work,
// and the accelerated path goes on alone, with no more limits. The bounds above
// hold on every input where the plain path does not withdraw; where it
// does, the plain path alone would have needed more memory than that, and
// work at least the same number of units, so the engine's work is the
// accelerated path's plus what the plain path did until then.
bool run_test(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
              const EngineOptions& options, AfterLoss after_loss, std::vector<LostDependency>& lost, EngineWork* work) {
  EngineWork counted;
  counted.rounds = 1;
  counted.plain_unit_cost = std::max<std::uint64_t>(1, options.plain_unit_cost);
  const std::uint64_t c = counted.plain_unit_cost;
  EngineOptions keyed = options;
  if (keyed.hash_key == 0) keyed.hash_key = random_hash_key();
  const std::uint64_t input_ids = input_ids_of(schemas, lhs, rhs);
  const bool leads = plain_leads_race(options, input_ids);
  std::unique_ptr<PlainTest> plain;  // made when the plain path first works
  PlainStatus plain_status = PlainStatus::kPaused;
  const auto slot_limit = static_cast<std::size_t>(std::min<std::uint64_t>(
      saturating_add(options.plain_table_ids_per_slot == 0 ? 0 : input_ids / options.plain_table_ids_per_slot,
                     options.plain_table_slots_fixed),
      ~std::size_t{0}));
  // Runs the plain path until its total reaches `limit`; true when it has
  // ended the test. Once it has withdrawn (its tables past their limit) it
  // no longer runs, and the accelerated path has no more limits.
  auto run_plain = [&](std::uint64_t limit) {
    if (counted.plain_withdrew) return false;
    if (!plain) {
      plain = std::make_unique<PlainTest>(attribute_count, schemas, lhs, rhs, after_loss, keyed.hash_key,
                                          options.first_epoch);
    }
    plain_status = plain->run(limit, slot_limit);
    if (plain_status == PlainStatus::kWithdrawn) {
      counted.plain_withdrew = true;
      counted.plain = plain->work();
      plain.reset();
    }
    return plain_status == PlainStatus::kPreserved || plain_status == PlainStatus::kLost;
  };
  constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
  std::uint64_t plain_limit = 0;  // P_r when the plain path leads
  std::uint64_t first = 0;        // the accelerated path's first limit
  if (leads) {
    plain_limit = std::max<std::uint64_t>(
        1, saturating_add(saturating_multiply(options.plain_head_start_per_id, input_ids),
                          options.plain_head_start_fixed));
    if (run_plain(plain_limit)) {
      lost = plain->lost();
      counted.winner = Winner::kPlain;
      counted.plain = plain->work();
      if (work != nullptr) *work = counted;
      return plain_status == PlainStatus::kPreserved;
    }
    first = counted.plain_withdrew ? kNoLimit : saturating_multiply(c, plain_limit);
  } else {
    // At least one unit, or the limit would never grow.
    first = std::max<std::uint64_t>(
        1, saturating_add(saturating_multiply(options.grant_per_id, input_ids), options.grant_fixed));
  }
  std::uint64_t allowance = first;  // B_r: what round r adds to the limit when the accelerated path leads
  WorkMeter meter(first);
  // Called with the accelerated path's limit spent: runs the plain path's
  // share, then gives the accelerated path its next limit, or ends it when
  // the plain path has answered.
  meter.on_spent = [&](std::uint64_t spent_limit) -> std::uint64_t {
    ++counted.rounds;
    if (leads) {
      plain_limit = saturating_multiply(plain_limit, 2);
      if (run_plain(plain_limit)) throw WorkBudgetSpent{};
      return counted.plain_withdrew ? kNoLimit : saturating_multiply(c, plain_limit);
    }
    if (options.plain_path && !counted.plain_withdrew) {
      const std::uint64_t divisor = saturating_multiply(c, std::max<std::uint64_t>(1, options.large_plain_divisor));
      if (run_plain(std::max<std::uint64_t>(1, spent_limit / divisor))) throw WorkBudgetSpent{};
    }
    allowance = saturating_multiply(allowance, 2);
    return saturating_add(spent_limit, allowance);
  };
  bool preserved = false;
  try {
    preserved = run_accelerated(attribute_count, schemas, lhs, rhs, keyed, after_loss, meter, lost);
    counted.winner = Winner::kAccelerated;
  } catch (const WorkBudgetSpent&) {
    // Only past 2^64 units.
    if (plain_status != PlainStatus::kPreserved && plain_status != PlainStatus::kLost) throw;
    preserved = plain_status == PlainStatus::kPreserved;
    lost = plain->lost();
    counted.winner = Winner::kPlain;
  }
  counted.accelerated = meter.used();
  if (plain) counted.plain = plain->work();
  if (work != nullptr) *work = counted;
  return preserved;
}

}  // namespace
}  // namespace engine

bool preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
               const EngineOptions& options, EngineWork* work) {
  std::vector<LostDependency> unused;
  return engine::run_test(attribute_count, schemas, lhs, rhs, options, AfterLoss::kStop, unused, work);
}

bool plain_leads_race(const EngineOptions& options, std::uint64_t input_ids) {
  return options.plain_path && options.plain_head_start_per_id != 0 && input_ids <= options.plain_head_start_ids;
}

std::uint64_t engine_work_bound(const EngineOptions& options, std::uint64_t input_ids, std::uint64_t plain_work) {
  using engine::saturating_add;
  using engine::saturating_multiply;
  if (!options.plain_path) return ~std::uint64_t{0};
  const std::uint64_t in_currency =
      saturating_multiply(std::max<std::uint64_t>(1, options.plain_unit_cost), plain_work);
  if (plain_leads_race(options, input_ids)) return saturating_multiply(2, in_currency);
  const std::uint64_t ratio = saturating_add(1, saturating_multiply(3, std::max<std::uint64_t>(1, options.large_plain_divisor)));
  const std::uint64_t first = std::max<std::uint64_t>(
      1, saturating_add(saturating_multiply(options.grant_per_id, input_ids), options.grant_fixed));
  return saturating_add(saturating_multiply(ratio, in_currency), first);
}

std::vector<LostDependency> lost_dependencies(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                                              const IdLists& rhs, const EngineOptions& options, EngineWork* work) {
  std::vector<LostDependency> lost;
  engine::run_test(attribute_count, schemas, lhs, rhs, options, AfterLoss::kContinue, lost, work);
  return lost;
}

std::vector<std::uint32_t> closure_under(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs,
                                         const std::vector<std::uint32_t>& start) {
  using namespace engine;
  DependencyIndex index(attribute_count);
  const std::vector<Id> none;
  std::vector<Id> right;
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    right.assign(rhs.begin(i), rhs.end(i));
    add_node(index, lhs.begin(i), lhs.end(i), right, none);
  }
  NodeWatches watches;
  WorkMeter unlimited;
  ClosureRun run(attribute_count, watches, unlimited, 1);
  const StampSet no_watch_set;
  auto h = hooks([](Id) { return false; }, [](Id) { return false; }, SinkMode::kAll, none, no_watch_set);
  start_closure(index, run);
  seed_closure(index, run, start.data(), start.data() + start.size(), h);
  advance_closure(index, run, h);
  std::vector<std::uint32_t> closure = run.members;
  std::sort(closure.begin(), closure.end());
  return closure;
}
