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
//     counter-based closure that later steps resume rather than restart.
//     Only if it misses a target is C = closure_F(X') computed: a schema can
//     gain only attributes of C \ Z, so only schemas that hold one are
//     visited, each again only after Z gained one of its attributes while it
//     still has something to gain (a per-schema count of gainable members).
//     K and F share one index: closures under K never see the lines outside
//     K, and closures under F also use K's learned lines, which F implies.
//     With at most 64 attributes, K is also kept as pairs of bit masks, and
//     closure_K(X') is first tried as passes over them (within a budget of
//     node checks); only a group that this does not settle goes on.
//  4. closure_F(T) is skipped when it is known to cover the schema's gains:
//     when the strongly connected components of single attributes (edges
//     a -> b for {a} -> ..b..) make T reach every attribute of X' (then it
//     holds all of C), or when T is itself a left side of F whose component
//     in the graph of left sides (P -> Q when Q <= P u rhs(P)) has a stored
//     closure; otherwise it stops as soon as the schema's gains are reached.
//  5. Reuse of completed growths. When a group's closure_G(X') is stored,
//     K gets a node X' with nothing on its right: a later closure under K
//     that fires it holds X', hence all of that closure, and looks its
//     targets up there. When K alone did not settle a growth and Z holds the
//     X' of a group not yet done (found through an index from attributes to
//     groups), the growth steps aside: that group is grown to its fixpoint
//     and stored, and the growth starts again (each group is stored at most
//     once, so at most one restart per group).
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
// The schedule and its bound, engine work <= 129 W_plain + 128 + 256 N +
// 4096 units with the default options (about 3 to 9 times the plain path's
// time, since a plain unit is the slower), are at run_test at the end of
// the file.
//
// Cost. Step 1 is O(|X u Y| log w) per line when the rarest attribute's
// schemas are few or narrow, and O(|X u Y| c) with c the wide schemas holding
// it otherwise; step 2 is linear in the input (hash tables). A growth costs
// the closures it runs, each linear in the part of the index it touches
// (Beeri and Bernstein), plus the width of every schema it visits.
// Worst case, with no shortcut applying: each of the g groups that K does
// not settle visits O(sum |Ri|) schemas (a schema is revisited only after Z
// gained one of its attributes), each running one closure_F in O(||F||), so
// O(g * sum |Ri| * ||F||) time, cubic in the input size; memory stays linear
// in the input. Approaching it takes many distinct left sides that K does not
// settle and whose growths gain one attribute per schema along long chains of
// schemas, with step closures that are long and meet no shortcut: no strongly
// connected components, attributes on more than 64 left sides (which hides
// the graph of left sides), and no other group's left side on the way.
#include "preservation.h"

#include "keyed_hash.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Id = std::uint32_t;
constexpr Id kNone = ~Id{0};

// ---------------------------------------------------------------------------
// Hash table of id sets: maps a sorted id set to the number of the entry in
// an IdLists that holds it. Open addressing, load at most one half, slots
// chosen by SipHash under the run's key (keyed_hash.h), so that no input can
// make its probes long. find and add: O(|set|) expected.

struct IdSetTable {
  std::vector<Id> slots;  // entry number, or kNone
  std::size_t count = 0;
  std::uint64_t key = 0;  // the run's key
};

std::uint64_t hash_ids(const IdSetTable& table, const Id* begin, const Id* end) {
  return keyed_hash(table.key, ~table.key, begin, end);
}

bool same_ids(const IdLists& sets, Id entry, const Id* begin, const Id* end) {
  return sets.length(entry) == static_cast<std::size_t>(end - begin) && std::equal(begin, end, sets.begin(entry));
}

// Returns the entry of `sets` equal to [begin, end), or kNone.
Id find_set(const IdSetTable& table, const IdLists& sets, const Id* begin, const Id* end) {
  if (table.slots.empty()) return kNone;
  const std::size_t mask = table.slots.size() - 1;
  for (std::size_t slot = static_cast<std::size_t>(hash_ids(table, begin, end) & mask);; slot = (slot + 1) & mask) {
    const Id entry = table.slots[slot];
    if (entry == kNone || same_ids(sets, entry, begin, end)) return entry;
  }
}

void place_entry(IdSetTable& table, const IdLists& sets, Id entry) {
  const std::size_t mask = table.slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash_ids(table, sets.begin(entry), sets.end(entry)) & mask);
  while (table.slots[slot] != kNone) slot = (slot + 1) & mask;
  table.slots[slot] = entry;
}

// Returns the entry of `sets` equal to [begin, end), appending the set as a
// new entry when there is none. [begin, end) must not point into `sets`.
Id find_or_add_set(IdSetTable& table, IdLists& sets, const Id* begin, const Id* end) {
  const Id found = find_set(table, sets, begin, end);
  if (found != kNone) return found;
  const auto entry = static_cast<Id>(sets.size());
  sets.ids.insert(sets.ids.end(), begin, end);
  sets.starts.push_back(static_cast<Id>(sets.ids.size()));
  if (2 * (table.count + 1) > table.slots.size()) {
    table.slots.assign(std::max<std::size_t>(16, 2 * table.slots.size()), kNone);
    for (Id e = 0; e < entry; ++e) place_entry(table, sets, e);
  }
  place_entry(table, sets, entry);
  ++table.count;
  return entry;
}

// ---------------------------------------------------------------------------
// Dependency indexes and the counter-based closure (Beeri and Bernstein):
// every node (one left side) counts its left-side attributes not yet reached
// and fires at zero, so a closure costs the uses of the attributes it reaches.

// The uses of an attribute (nodes with it on their left side) are one array
// for the nodes present when the index is frozen, and a linked list for
// nodes added later (learned ones): a list per attribute would cost more
// than the rest of the index on inputs with many attributes.
struct DependencyIndex {
  std::size_t attribute_count;
  IdLists lhs;                    // per node
  IdLists rhs;                    // per node: live attributes, then sinks, each ascending
  std::vector<Id> sinks_begin;    // per node: position in rhs.ids where its sinks start
  std::vector<Id> unconditional;  // nodes with an empty left side, outside K excepted
  std::vector<Id> unconditional_outside_k;
  bool frozen = false;
  IdLists frozen_uses;                        // attribute -> nodes added before freezing
  std::vector<Id> first_later_use;            // attribute -> entry in later_uses, or kNone
  std::vector<Id> first_outside_use;          // the same for nodes outside K
  std::vector<std::pair<Id, Id>> later_uses;  // (node, next entry)

  explicit DependencyIndex(std::size_t n) : attribute_count(n) {}
  std::size_t size() const { return lhs.size(); }
};

// Which closures see a node: all, or only those under F (a line outside K).
enum class Scope { kKnown, kOutsideK };

// Appends a node lhs -> live u sinks and returns its number. Nodes outside K
// come only after freezing.
Id add_node(DependencyIndex& index, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
            const std::vector<Id>& sinks, Scope scope = Scope::kKnown) {
  const auto node = static_cast<Id>(index.size());
  index.lhs.ids.insert(index.lhs.ids.end(), lhs_begin, lhs_end);
  index.lhs.starts.push_back(static_cast<Id>(index.lhs.ids.size()));
  if (index.frozen) {
    std::vector<Id>& first = scope == Scope::kKnown ? index.first_later_use : index.first_outside_use;
    for (const Id* a = lhs_begin; a != lhs_end; ++a) {
      index.later_uses.emplace_back(node, first[*a]);
      first[*a] = static_cast<Id>(index.later_uses.size() - 1);
    }
  }
  if (lhs_begin == lhs_end) {
    (scope == Scope::kKnown ? index.unconditional : index.unconditional_outside_k).push_back(node);
  }
  index.rhs.ids.insert(index.rhs.ids.end(), live.begin(), live.end());
  index.sinks_begin.push_back(static_cast<Id>(index.rhs.ids.size()));
  index.rhs.ids.insert(index.rhs.ids.end(), sinks.begin(), sinks.end());
  index.rhs.starts.push_back(static_cast<Id>(index.rhs.ids.size()));
  return node;
}

// Calls visit(node) for every node with attribute a on its left side (in K
// only, or in all of the index), until one returns true; returns whether one
// did.
template <typename Visit>
bool for_each_use(const DependencyIndex& index, Id a, Scope scope, Visit visit) {
  for (const Id* node = index.frozen_uses.begin(a); node != index.frozen_uses.end(a); ++node) {
    if (visit(*node)) return true;
  }
  for (Id e = index.first_later_use[a]; e != kNone; e = index.later_uses[e].second) {
    if (visit(index.later_uses[e].first)) return true;
  }
  if (scope == Scope::kKnown) return false;
  for (Id e = index.first_outside_use[a]; e != kNone; e = index.later_uses[e].second) {
    if (visit(index.later_uses[e].first)) return true;
  }
  return false;
}

// The live counters of a closure: how many left-side attributes of each
// node are not yet reached. Closures that are never resumed once complete
// may share one.
struct NodeCounters {
  StampSet counting;  // nodes whose counter in `missing` is live
  std::vector<Id> missing;

  explicit NodeCounters(std::uint32_t first_epoch) : counting(0, first_epoch) {}
};

// State of one closure: what it reached, in order, and its counters.
// A closure stopped early by its hooks is not resumed.
struct ClosureRun {
  StampSet reached;  // attributes
  NodeCounters& counters;
  WorkMeter& meter;  // charged one unit per use counted and per right-side id scanned
  std::vector<Id> members;  // in the order reached
  std::size_t next = 0;     // members before this have fired their uses

  ClosureRun(std::size_t attribute_count, NodeCounters& c, WorkMeter& m, std::uint32_t first_epoch)
      : reached(attribute_count, first_epoch), counters(c), meter(m) {}
};

// Which sinks a closure joins: those in a watch list, or all of them.
enum class SinkMode { kWatched, kAll };

// What a closure calls back: joined(a) once per attribute it reaches and
// fired(node) once per node that fires, before its right side; either
// returning true stops the closure.
template <typename Joined, typename Fired>
struct ClosureHooks {
  ClosureHooks(Joined j, Fired f, SinkMode s, const std::vector<Id>& w, const StampSet& ws)
      : joined(j), fired(f), sinks(s), watched(&w), watched_set(&ws) {}

  Joined joined;
  Fired fired;
  SinkMode sinks;
  const std::vector<Id>* watched;  // sinks worth joining, for kWatched
  const StampSet* watched_set;     // holds the watched sinks (it may hold more, but no other sinks)
  Scope scope = Scope::kOutsideK;  // kKnown: a closure under K, which ignores lines outside K
  std::size_t sink_scan_ratio = 8;  // see EngineOptions
};

template <typename Joined, typename Fired>
ClosureHooks<Joined, Fired> hooks(Joined joined, Fired fired, SinkMode sinks, const std::vector<Id>& watched,
                                  const StampSet& watched_set) {
  return ClosureHooks<Joined, Fired>(joined, fired, sinks, watched, watched_set);
}

// Lets `run` count the nodes of an index that grew to `node_count` nodes.
void fit_closure(ClosureRun& run, std::size_t node_count) {
  run.counters.counting.grow(node_count);
  if (run.counters.missing.size() < node_count) run.counters.missing.resize(node_count);
}

// Empties `run` for a closure over an index of `node_count` nodes.
void start_closure(ClosureRun& run, std::size_t node_count) {
  run.reached.reset();
  run.counters.counting.reset();
  fit_closure(run, node_count);
  run.members.clear();
  run.next = 0;
}

template <typename Hooks>
bool join_attribute(ClosureRun& run, Id a, Hooks& h) {
  if (!run.reached.add(a)) return false;
  run.members.push_back(a);
  return h.joined(a);
}

template <typename Hooks>
bool fire_node(const DependencyIndex& index, ClosureRun& run, Id node, Hooks& h) {
  run.meter.charge(1 + index.rhs.length(node));
  if (h.fired(node)) return true;
  const Id* live_end = index.rhs.ids.data() + index.sinks_begin[node];
  for (const Id* b = index.rhs.begin(node); b != live_end; ++b) {
    if (join_attribute(run, *b, h)) return true;
  }
  const Id* sinks_end = index.rhs.end(node);
  if (live_end == sinks_end) return false;
  if (h.sinks == SinkMode::kAll) {
    for (const Id* b = live_end; b != sinks_end; ++b) {
      if (join_attribute(run, *b, h)) return true;
    }
    return false;
  }
  // Whichever is shorter decides the cost: the node's sinks or the watch list.
  const std::vector<Id>& watched = *h.watched;
  if (static_cast<std::size_t>(sinks_end - live_end) <= h.sink_scan_ratio * watched.size()) {
    for (const Id* b = live_end; b != sinks_end; ++b) {
      if (h.watched_set->contains(*b) && join_attribute(run, *b, h)) return true;
    }
    return false;
  }
  run.meter.charge(watched.size());
  for (Id w : watched) {
    if (!run.reached.contains(w) && std::binary_search(live_end, sinks_end, w) && join_attribute(run, w, h)) {
      return true;
    }
  }
  return false;
}

// Joins the attributes [begin, end) and fires the unconditional nodes;
// returns true when a hook stopped the closure.
template <typename Hooks>
bool seed_closure(const DependencyIndex& index, ClosureRun& run, const Id* begin, const Id* end, Hooks& h) {
  run.meter.charge(static_cast<std::size_t>(end - begin));
  for (const Id* a = begin; a != end; ++a) {
    if (join_attribute(run, *a, h)) return true;
  }
  for (Id node : index.unconditional) {
    if (fire_node(index, run, node, h)) return true;
  }
  if (h.scope == Scope::kKnown) return false;
  for (Id node : index.unconditional_outside_k) {
    if (fire_node(index, run, node, h)) return true;
  }
  return false;
}

// Fires the uses of every member not yet processed, until the closure is
// complete (false) or a hook stops it (true). Attributes joined from outside
// since the last call are taken up too, which is how a closure is resumed.
template <typename Hooks>
bool advance_closure(const DependencyIndex& index, ClosureRun& run, Hooks& h) {
  while (run.next < run.members.size()) {
    const Id a = run.members[run.next++];
    const bool stopped = for_each_use(index, a, h.scope, [&](Id node) {
      run.meter.charge(1);
      NodeCounters& c = run.counters;
      if (c.counting.add(node)) c.missing[node] = static_cast<Id>(index.lhs.length(node));
      return --c.missing[node] == 0 && fire_node(index, run, node, h);
    });
    if (stopped) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Strongly connected components (Tarjan, iterative) of a graph given as
// adjacency lists; returns the component number of every vertex.

std::vector<Id> strong_components(const IdLists& edges) {
  const std::size_t n = edges.size();
  std::vector<Id> component(n, kNone);
  std::vector<Id> order(n, kNone);
  std::vector<Id> low(n, 0);
  std::vector<Id> stack;
  std::vector<std::pair<Id, Id>> calls;  // vertex, next edge position
  Id counter = 0;
  Id components = 0;
  for (Id root = 0; root < n; ++root) {
    if (order[root] != kNone) continue;
    calls.emplace_back(root, edges.starts[root]);
    order[root] = low[root] = counter++;
    stack.push_back(root);
    while (!calls.empty()) {
      auto& [v, e] = calls.back();
      if (e < edges.starts[v + 1]) {
        const Id w = edges.ids[e++];
        if (order[w] == kNone) {
          order[w] = low[w] = counter++;
          stack.push_back(w);
          calls.emplace_back(w, edges.starts[w]);
        } else if (component[w] == kNone) {
          low[v] = std::min(low[v], order[w]);
        }
        continue;
      }
      const Id done = v;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
      if (low[done] == order[done]) {
        Id w;
        do {
          w = stack.back();
          stack.pop_back();
          component[w] = components;
        } while (w != done);
        ++components;
      }
    }
  }
  return component;
}

// Builds adjacency lists over `vertex_count` vertices from (from, to) pairs,
// which it takes (and frees) so that they are gone before the lists are used.
IdLists adjacency(std::size_t vertex_count, std::vector<std::pair<Id, Id>>&& pairs) {
  IdLists edges;
  edges.starts.assign(vertex_count + 1, 0);
  for (const auto& p : pairs) ++edges.starts[p.first + 1];
  for (std::size_t v = 0; v < vertex_count; ++v) edges.starts[v + 1] += edges.starts[v];
  edges.ids.resize(pairs.size());
  std::vector<Id> fill(edges.starts.begin(), edges.starts.end() - 1);
  for (const auto& p : pairs) edges.ids[fill[p.first]++] = p.second;
  std::vector<std::pair<Id, Id>>().swap(pairs);
  return edges;
}

// ---------------------------------------------------------------------------
// Schemas: which schemas hold an attribute, and the test whether a set lies
// within some schema.

struct SchemaIndex {
  const IdLists& schemas;
  std::size_t attribute_count;
  std::size_t narrow_schema;  // schemas of at most this width enter the pair index
  std::size_t few_schemas;    // an attribute in at most this many schemas has them scanned
  WorkMeter& meter;
  IdLists by_attribute;  // attribute -> schemas holding it; built on first use
  bool have_by_attribute = false;
  // (a << 32 | b, schema) for a < b both in a narrow schema, both in more
  // than few_schemas schemas; sorted. Built on first use, as is wide_by_attribute.
  std::vector<std::pair<std::uint64_t, Id>> pairs;
  IdLists wide_by_attribute;  // attribute -> schemas wider than narrow_schema holding it
  bool have_pairs = false;

  SchemaIndex(const IdLists& s, std::size_t n, const EngineOptions& options, WorkMeter& m)
      : schemas(s),
        attribute_count(n),
        narrow_schema(options.narrow_schema),
        few_schemas(options.few_schemas),
        meter(m) {}
};

// Inverts lists of ids below `count`: for every id, the lists that hold it,
// keeping only lists for which keep(list) is true.
template <typename Keep>
IdLists invert(const IdLists& lists, std::size_t count, Keep keep) {
  IdLists inverse;
  inverse.starts.assign(count + 1, 0);
  for (std::size_t j = 0; j < lists.size(); ++j) {
    if (!keep(j)) continue;
    for (const Id* a = lists.begin(j); a != lists.end(j); ++a) ++inverse.starts[*a + 1];
  }
  for (std::size_t a = 0; a < count; ++a) inverse.starts[a + 1] += inverse.starts[a];
  inverse.ids.resize(inverse.starts.back());
  std::vector<Id> fill(inverse.starts.begin(), inverse.starts.end() - 1);
  for (std::size_t j = 0; j < lists.size(); ++j) {
    if (!keep(j)) continue;
    for (const Id* a = lists.begin(j); a != lists.end(j); ++a) inverse.ids[fill[*a]++] = static_cast<Id>(j);
  }
  return inverse;
}

// Builds the use array of every node added so far; later nodes go to the
// linked lists.
void freeze_uses(DependencyIndex& index) {
  index.frozen_uses = invert(index.lhs, index.attribute_count, [](std::size_t) { return true; });
  index.first_later_use.assign(index.attribute_count, kNone);
  index.first_outside_use.assign(index.attribute_count, kNone);
  index.frozen = true;
}

const IdLists& schemas_of(SchemaIndex& index) {
  if (!index.have_by_attribute) {
    index.by_attribute = invert(index.schemas, index.attribute_count, [](std::size_t) { return true; });
    index.have_by_attribute = true;
  }
  return index.by_attribute;
}

void build_pair_index(SchemaIndex& index) {
  index.have_pairs = true;
  const IdLists& by = schemas_of(index);
  const IdLists& schemas = index.schemas;
  auto frequent = [&](Id a) { return by.length(a) > index.few_schemas; };
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    index.meter.charge(schemas.length(j) * schemas.length(j));
    if (schemas.length(j) > index.narrow_schema) continue;
    for (const Id* a = schemas.begin(j); a != schemas.end(j); ++a) {
      if (!frequent(*a)) continue;
      for (const Id* b = a + 1; b != schemas.end(j); ++b) {
        if (frequent(*b)) index.pairs.emplace_back(std::uint64_t{*a} << 32 | *b, static_cast<Id>(j));
      }
    }
  }
  index.meter.charge(index.pairs.size() * 32);  // the sort
  std::sort(index.pairs.begin(), index.pairs.end());
  index.wide_by_attribute = invert(schemas, index.attribute_count,
                                   [&](std::size_t j) { return schemas.length(j) > index.narrow_schema; });
}

// Returns whether the sorted set [begin, end) lies within schema j.
bool schema_holds(const IdLists& schemas, std::size_t j, const Id* begin, const Id* end) {
  const std::size_t size = static_cast<std::size_t>(end - begin);
  if (schemas.length(j) < size) return false;
  // Binary search per attribute beats a merge when the schema is much longer.
  if (size * 16 < schemas.length(j)) {
    for (const Id* a = begin; a != end; ++a) {
      if (!std::binary_search(schemas.begin(j), schemas.end(j), *a)) return false;
    }
    return true;
  }
  return std::includes(schemas.begin(j), schemas.end(j), begin, end);
}

// Returns a schema that holds the sorted, non-empty set [begin, end), or kNone.
Id schema_holding(SchemaIndex& index, const Id* begin, const Id* end) {
  const IdLists& by = schemas_of(index);
  Id rarest = *begin;
  Id second = kNone;
  for (const Id* a = begin; a != end; ++a) {
    if (by.length(*a) < by.length(rarest)) rarest = *a;
  }
  for (const Id* a = begin; a != end; ++a) {
    if (*a != rarest && (second == kNone || by.length(*a) < by.length(second))) second = *a;
  }
  auto first_holding = [&](const Id* j_begin, const Id* j_end) {
    for (const Id* j = j_begin; j != j_end; ++j) {
      index.meter.charge(1 + std::min(index.schemas.length(*j), static_cast<std::size_t>(end - begin) * 32));
      if (schema_holds(index.schemas, *j, begin, end)) return *j;
    }
    return kNone;
  };
  index.meter.charge(2 * static_cast<std::size_t>(end - begin));
  if (by.length(rarest) <= index.few_schemas || second == kNone) return first_holding(by.begin(rarest), by.end(rarest));
  // Both attributes are in many schemas: a narrow schema holding the set
  // holds the pair, so the pair index names every candidate.
  if (!index.have_pairs) build_pair_index(index);
  const std::uint64_t key = std::uint64_t{std::min(rarest, second)} << 32 | std::max(rarest, second);
  auto range = std::equal_range(index.pairs.begin(), index.pairs.end(), std::make_pair(key, Id{0}),
                                [](const auto& x, const auto& y) { return x.first < y.first; });
  for (auto it = range.first; it != range.second; ++it) {
    index.meter.charge(1 + index.schemas.length(it->second));
    if (schema_holds(index.schemas, it->second, begin, end)) return it->second;
  }
  return first_holding(index.wide_by_attribute.begin(rarest), index.wide_by_attribute.end(rarest));
}

// ---------------------------------------------------------------------------
// Grouping lines by a set: every line gets the number of its group, and the
// lines of each group are listed together (in line order).

struct Grouping {
  IdLists keys;                // per group: its set
  IdSetTable table;            // set -> group
  std::vector<Id> group_of;    // per line, kNone for lines left out; freed once listed
  IdLists lines;               // per group: its lines
};

void list_lines_by_group(Grouping& grouping) {
  IdLists& lines = grouping.lines;
  lines.starts.assign(grouping.keys.size() + 1, 0);
  for (Id g : grouping.group_of) {
    if (g != kNone) ++lines.starts[g + 1];
  }
  for (std::size_t g = 0; g < grouping.keys.size(); ++g) lines.starts[g + 1] += lines.starts[g];
  lines.ids.resize(lines.starts.back());
  std::vector<Id> fill(lines.starts.begin(), lines.starts.end() - 1);
  for (std::size_t i = 0; i < grouping.group_of.size(); ++i) {
    if (grouping.group_of[i] != kNone) lines.ids[fill[grouping.group_of[i]]++] = static_cast<Id>(i);
  }
  std::vector<Id>().swap(grouping.group_of);  // the lists say it all now
}

// Fills `live_part` and `sink_part` with the union of rhs over the lines of
// group g, less the group's key, each ascending.
void merged_right_side(const Grouping& grouping, std::size_t g, const IdLists& rhs, const std::vector<char>& live,
                       StampSet& seen, std::vector<Id>& live_part, std::vector<Id>& sink_part) {
  seen.reset();
  live_part.clear();
  sink_part.clear();
  for (const Id* k = grouping.keys.begin(g); k != grouping.keys.end(g); ++k) seen.add(*k);
  for (const Id* i = grouping.lines.begin(g); i != grouping.lines.end(g); ++i) {
    for (const Id* b = rhs.begin(*i); b != rhs.end(*i); ++b) {
      if (seen.add(*b)) (live[*b] ? live_part : sink_part).push_back(*b);
    }
  }
  std::sort(live_part.begin(), live_part.end());
  std::sort(sink_part.begin(), sink_part.end());
}

// Builds an index with one node per group of `grouping`, whose left side is
// the group's key (moved, not copied) and whose right side is the union of
// rhs over the group's lines; room is left for `more_nodes` nodes.
DependencyIndex index_groups(std::size_t attribute_count, Grouping grouping, const IdLists& rhs,
                             const std::vector<char>& live, std::uint32_t first_epoch, std::size_t more_nodes) {
  DependencyIndex index(attribute_count);
  StampSet seen(attribute_count, first_epoch);
  std::vector<Id> live_part;
  std::vector<Id> sink_part;
  const std::size_t count = grouping.keys.size();
  index.rhs.starts.reserve(count + more_nodes + 1);
  index.sinks_begin.reserve(count + more_nodes);
  for (std::size_t g = 0; g < count; ++g) {
    merged_right_side(grouping, g, rhs, live, seen, live_part, sink_part);
    if (grouping.keys.length(g) == 0) index.unconditional.push_back(static_cast<Id>(g));
    index.rhs.ids.insert(index.rhs.ids.end(), live_part.begin(), live_part.end());
    index.sinks_begin.push_back(static_cast<Id>(index.rhs.ids.size()));
    index.rhs.ids.insert(index.rhs.ids.end(), sink_part.begin(), sink_part.end());
    index.rhs.starts.push_back(static_cast<Id>(index.rhs.ids.size()));
  }
  index.lhs = std::move(grouping.keys);
  index.lhs.starts.reserve(count + more_nodes + 1);
  return index;
}

// ---------------------------------------------------------------------------
// The groups of lines that need a growth, and the one index of dependencies.

enum class GroupState : char { kPending, kOnStack, kDone };

struct Groups {
  Grouping grouping;           // key: X' = X & S & L
  IdLists uses;                // attribute -> groups with it in X'; built on first use
  bool have_uses = false;
  Id empty_key = kNone;        // the group with an empty X', if any
  std::vector<GroupState> state;
  std::vector<char> reached;  // per group, once done: all targets reached
  std::vector<Id> memo;       // per group: stored closure_G(X') in `memos`, or kNone
  IdLists memos;              // live attributes, ascending
  std::size_t memo_budget = 0;
};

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
  WorkMeter* meter = nullptr;   // charged with every node check
};

std::uint64_t attribute_mask(const Id* begin, const Id* end) {
  std::uint64_t mask = 0;
  for (const Id* a = begin; a != end; ++a) mask |= std::uint64_t{1} << *a;
  return mask;
}

// One index serves closures under K and under F. It holds K (the embedded
// dependencies, the learned ones, and for every group whose closure is
// stored a node X' with nothing on its right) and, once a growth needs
// closure_F, the other lines of F, which closures under K do not see. One
// under F takes every node: what K holds beyond F is implied by F, so it
// changes no closure_F and saves a second index of the same lines. The
// words, when kept, hold K alone.
struct KnownIndex {
  DependencyIndex index;
  std::vector<std::pair<Id, Id>> stored_groups;  // (node, group), ascending by node
  std::size_t learned_ids = 0;
  std::size_t learn_budget = 0;
  KnownWords words;

  explicit KnownIndex(DependencyIndex i) : index(std::move(i)) {}
};

// Appends a node that lies in K and belongs to no group.
void add_known_node(KnownIndex& known, const Id* lhs_begin, const Id* lhs_end, const std::vector<Id>& live,
                    const std::vector<Id>& sinks) {
  add_node(known.index, lhs_begin, lhs_end, live, sinks);
  if (known.words.on) {
    known.words.nodes.push_back(WordNode{attribute_mask(lhs_begin, lhs_end),
                                         attribute_mask(live.data(), live.data() + live.size()) |
                                             attribute_mask(sinks.data(), sinks.data() + sinks.size())});
  }
}

// Starts the words of K from its index, when there are few enough attributes.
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

// Returns closure_K(start) as a mask, or as much of it as holds `goal`: the
// nodes that fire are all in K, so whatever it returns lies in closure_G.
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

// Returns whether closure_K(X') holds every target, by the words of K;
// false when it does not or the words are off or spent.
bool settled_by_words(KnownWords& words, const Id* x_begin, const Id* x_end, const std::vector<Id>& targets) {
  if (!words.on || words.work > words.budget) return false;
  const std::uint64_t goal = attribute_mask(targets.data(), targets.data() + targets.size());
  return (goal & ~word_closure(words, attribute_mask(x_begin, x_end), goal)) == 0;
}

// Returns the group whose stored closure node `node` is, or kNone. Only such
// nodes have nothing on their right (every other node adds something).
Id group_of_node(const KnownIndex& known, Id node) {
  if (known.index.rhs.length(node) != 0) return kNone;
  auto it = std::lower_bound(known.stored_groups.begin(), known.stored_groups.end(), std::make_pair(node, Id{0}));
  return it != known.stored_groups.end() && it->first == node ? it->second : kNone;
}

// What closures under F need beyond the index: left sides looked up by
// content, components and stored closures. Built on first use, with the
// lines outside K, since on most inputs K settles every group.

constexpr Id kNoMemo = kNone - 1;

struct FullIndex {
  bool built = false;
  std::size_t node_count = 0;      // nodes present when built; later ones are learned
  IdSetTable table;                // left side -> a node with it
  std::vector<Id> attribute_rep;   // component of each attribute (single-attribute left sides)
  std::vector<Id> node_component;  // component of each node in the graph of left sides; empty: no edges
  std::vector<Id> component_size;  // nodes per component
  std::vector<Id> component_memo;  // per component: entry in `memos`, kNone unknown, kNoMemo none
  IdLists memos;                   // stored closures (live attributes), ascending
  std::size_t memo_budget = 0;
};

// Components of single attributes: edge a -> b for every node {a} -> ..b...
std::vector<Id> attribute_components(const DependencyIndex& index) {
  std::vector<std::pair<Id, Id>> pairs;
  for (Id node = 0; node < index.size(); ++node) {
    if (index.lhs.length(node) != 1) continue;
    const Id a = *index.lhs.begin(node);
    const Id* live_end = index.rhs.ids.data() + index.sinks_begin[node];
    for (const Id* b = index.rhs.begin(node); b != live_end; ++b) pairs.emplace_back(a, *b);
  }
  return strong_components(adjacency(index.attribute_count, std::move(pairs)));
}

// Returns how many nodes use attribute a, counting no further than `cap` + 1.
std::size_t use_count(const DependencyIndex& index, Id a, std::size_t cap) {
  std::size_t count = 0;
  for_each_use(index, a, Scope::kOutsideK, [&](Id) { return ++count > cap; });
  return count;
}

// The edges of the graph of left sides; its scratch is gone on return.
// An attribute in more nodes than `fanout` is not expanded (it only loses
// shortcuts).
IdLists left_side_edges(const DependencyIndex& index, std::size_t fanout, WorkMeter& meter,
                        std::uint32_t first_epoch) {
  std::vector<std::pair<Id, Id>> pairs;
  std::vector<char> followed(index.attribute_count);
  meter.charge(index.attribute_count * (fanout + 2));
  for (Id a = 0; a < index.attribute_count; ++a) followed[a] = use_count(index, a, fanout) <= fanout;
  StampSet seen(index.attribute_count, first_epoch);
  StampSet counted(index.size(), first_epoch);
  std::vector<Id> hits(index.size());
  for (Id p = 0; p < index.size(); ++p) {
    seen.reset();
    counted.reset();
    auto visit = [&](Id a) {
      meter.charge(1);
      if (!seen.add(a) || !followed[a]) return;
      for_each_use(index, a, Scope::kOutsideK, [&](Id q) {
        meter.charge(1);
        if (counted.add(q)) hits[q] = 0;
        if (++hits[q] == index.lhs.length(q) && q != p) pairs.emplace_back(p, q);
        return false;
      });
    };
    for (const Id* a = index.lhs.begin(p); a != index.lhs.end(p); ++a) visit(*a);
    const Id* live_end = index.rhs.ids.data() + index.sinks_begin[p];
    for (const Id* b = index.rhs.begin(p); b != live_end; ++b) visit(*b);
  }
  return adjacency(index.size(), std::move(pairs));
}

// Components of left sides: edge P -> Q when Q <= P u rhs(P), so that
// closure_F(P) holds closure_F(Q); nodes of one component share a closure.
// Returns nothing when the graph has no edge (every component one node).
std::vector<Id> node_components(const DependencyIndex& index, std::size_t fanout, WorkMeter& meter,
                                std::uint32_t first_epoch) {
  IdLists edges = left_side_edges(index, fanout, meter, first_epoch);
  meter.charge(edges.ids.size() + edges.size());
  if (edges.ids.empty()) return {};
  return strong_components(edges);
}


// Registers entry e of `sets` in the table unless an equal set is there.
void add_existing_set(IdSetTable& table, const IdLists& sets, Id e) {
  if (find_set(table, sets, sets.begin(e), sets.end(e)) != kNone) return;
  if (2 * (table.count + 1) > table.slots.size()) {
    std::vector<Id> entries;
    for (Id slot : table.slots) {
      if (slot != kNone) entries.push_back(slot);
    }
    table.slots.assign(std::max<std::size_t>(16, 2 * table.slots.size()), kNone);
    for (Id entry : entries) place_entry(table, sets, entry);
  }
  place_entry(table, sets, e);
  ++table.count;
}

// Adds the lines `others` (those outside K) to the index, grouped by left
// side, and builds what closures under F need.
void build_full(FullIndex& full, KnownIndex& known, const IdLists& lhs, const IdLists& rhs,
                const std::vector<Id>& others, const std::vector<char>& live, std::size_t budget,
                std::size_t edge_fanout, std::uint64_t key, WorkMeter& meter, std::uint32_t first_epoch) {
  full.built = true;
  full.table.key = key;
  meter.charge(known.index.attribute_count + known.index.size() + known.index.lhs.ids.size() +
               known.index.rhs.ids.size());
  {
    Grouping by_lhs;
    by_lhs.table.key = full.table.key;
    by_lhs.group_of.assign(lhs.size(), kNone);
    for (Id i : others) by_lhs.group_of[i] = find_or_add_set(by_lhs.table, by_lhs.keys, lhs.begin(i), lhs.end(i));
    list_lines_by_group(by_lhs);
    StampSet seen(known.index.attribute_count, first_epoch);
    std::vector<Id> live_part;
    std::vector<Id> sink_part;
    DependencyIndex& index = known.index;
    const std::size_t nodes = index.size() + by_lhs.keys.size();
    // Exact reservations: growing by doubling would leave up to half unused.
    index.lhs.ids.reserve(index.lhs.ids.size() + by_lhs.keys.ids.size());
    index.lhs.starts.reserve(nodes + 1);
    index.rhs.starts.reserve(nodes + 1);
    index.sinks_begin.reserve(nodes);

    for (std::size_t g = 0; g < by_lhs.keys.size(); ++g) {
      meter.charge(1 + by_lhs.keys.length(g) + by_lhs.lines.length(g));
      merged_right_side(by_lhs, g, rhs, live, seen, live_part, sink_part);
      for (const Id* i = by_lhs.lines.begin(g); i != by_lhs.lines.end(g); ++i) meter.charge(rhs.length(*i));
      add_node(index, by_lhs.keys.begin(g), by_lhs.keys.end(g), live_part, sink_part, Scope::kOutsideK);
    }
  }
  const DependencyIndex& index = known.index;
  full.node_count = index.size();
  full.attribute_rep = attribute_components(index);
  full.node_component = node_components(index, edge_fanout, meter, first_epoch);
  if (full.node_component.empty()) return;  // no shared closures: nothing to look up
  meter.charge(2 * (index.size() + index.lhs.ids.size()));
  for (Id node = 0; node < index.size(); ++node) add_existing_set(full.table, index.lhs, node);
  Id components = 0;
  for (Id c : full.node_component) components = std::max(components, c + 1);
  full.component_size.assign(components, 0);
  for (Id c : full.node_component) ++full.component_size[c];
  full.component_memo.assign(components, kNone);
  full.memo_budget = budget;
}

// Returns the stored closure of the component of `node`, computing it on
// first use with `run`; kNoMemo when the component is a single node (no
// sharing to gain) or the budget is spent.
Id component_closure(FullIndex& full, const DependencyIndex& index, ClosureRun& run, Id node) {
  if (node >= full.node_count || full.node_component.empty()) return kNoMemo;
  const Id c = full.node_component[node];
  if (full.component_memo[c] != kNone) return full.component_memo[c];
  if (full.component_size[c] < 2) return full.component_memo[c] = kNoMemo;
  const std::vector<Id> no_watch;
  const StampSet no_watch_set;
  auto h = hooks([](Id) { return false; }, [](Id) { return false; }, SinkMode::kWatched, no_watch, no_watch_set);
  start_closure(run, index.size());
  seed_closure(index, run, index.lhs.begin(node), index.lhs.end(node), h);
  advance_closure(index, run, h);
  if (full.memos.ids.size() + run.members.size() > full.memo_budget) return full.component_memo[c] = kNoMemo;
  run.meter.charge(2 * run.members.size());
  std::vector<Id> sorted = run.members;
  std::sort(sorted.begin(), sorted.end());
  full.memos.ids.insert(full.memos.ids.end(), sorted.begin(), sorted.end());
  full.memos.starts.push_back(static_cast<Id>(full.memos.ids.size()));
  return full.component_memo[c] = static_cast<Id>(full.memos.size() - 1);
}

// ---------------------------------------------------------------------------
// The growth of Z for one group.

// How far a growth goes: until the targets are reached, or to the fixpoint
// (to store it), or to the fixpoint with every sink joined (to report Z).
enum class Goal { kTargets, kFixpoint, kReport };

struct GrowthResult {
  bool reached = false;      // every target in Z
  bool complete = false;     // Z is the fixpoint closure_G(X') (live part at least)
  Id demanded = kNone;       // a group to grow first; the growth was abandoned
};

// Scratch of growths, reused from group to group.
struct GrowthScratch {
  NodeCounters z_counters;
  NodeCounters f_counters;  // C is complete before any closure_F(T) starts
  ClosureRun z;             // Z, a closure under K
  ClosureRun c;             // C = closure_F(X')
  ClosureRun t;             // closure_F(T) of one step, and stored closures
  StampSet in_target;  // also the watched sinks: the targets that are sinks
  StampSet candidate;  // schemas
  StampSet queued;     // schemas
  StampSet marks;      // per step: components met in T, then gains not yet reached
  StampSet group_counted;      // sized on first use
  std::vector<Id> group_hits;  // per group: attributes of X' found in Z
  std::vector<Id> targets;     // of the group being grown
  std::vector<Id> gain_count;  // per candidate schema: gainable attributes not yet in Z
  std::vector<Id> watched;
  std::vector<Id> queue;
  std::vector<Id> t_list;
  std::vector<Id> gains;
  std::vector<Id> gained;
  std::vector<Id> live_gained;
  std::vector<Id> sink_gained;

  GrowthScratch(std::size_t attribute_count, std::size_t schema_count, WorkMeter& meter, std::uint32_t first_epoch)
      : z_counters(first_epoch),
        f_counters(first_epoch),
        z(attribute_count, z_counters, meter, first_epoch),
        c(attribute_count, f_counters, meter, first_epoch),
        t(attribute_count, f_counters, meter, first_epoch),
        in_target(attribute_count, first_epoch),
        candidate(schema_count, first_epoch),
        queued(schema_count, first_epoch),
        marks(attribute_count, first_epoch),
        group_counted(0, first_epoch),
        gain_count(schema_count, 0) {}
};

// What a growth reads besides its scratch.
struct GrowthContext {
  GrowthContext(const IdLists& schemas_in, const IdLists& by_attribute, const std::vector<char>& live_in,
                const IdLists& lhs_in, const IdLists& rhs_in, const std::vector<Id>& outside_k_lines,
                std::size_t budget_in, const EngineOptions& options_in, WorkMeter& meter_in)
      : schemas(schemas_in),
        schemas_by_attribute(by_attribute),
        live(live_in),
        lhs(lhs_in),
        rhs(rhs_in),
        outside_k(outside_k_lines),
        budget(budget_in),
        options(options_in),
        meter(meter_in) {}

  const IdLists& schemas;
  const IdLists& schemas_by_attribute;
  const std::vector<char>& live;  // attribute on some left side of F
  const IdLists& lhs;             // the input's dependencies
  const IdLists& rhs;
  const std::vector<Id>& outside_k;  // lines neither trivial nor embedded
  std::size_t budget;                // for stored closures
  const EngineOptions& options;
  WorkMeter& meter;
};

// Returns whether every attribute of X' has its single-attribute component
// among those stamped in `components`: then closure_F(T) holds X', hence
// all of C.
bool reaches_whole_left_side(const FullIndex& full, const StampSet& components, const Id* x_begin,
                             const Id* x_end) {
  for (const Id* a = x_begin; a != x_end; ++a) {
    if (!components.contains(full.attribute_rep[*a])) return false;
  }
  return true;
}

// What closures watch for: the sink mode and the watched sinks.
struct SinkWatch {
  SinkMode mode;
  const std::vector<Id>& watched;
  const StampSet& watched_set;
  std::size_t scan_ratio;
};

// Returns in `gained` the attributes of `gains` that lie in closure_F(t),
// for X' = [x_begin, x_end): the shortcuts of step 4 first, then a closure
// run in `run` that stops once every gain is reached. `marks` is scratch.
void gains_of_step(FullIndex& full, const DependencyIndex& index, const std::vector<Id>& t,
                   const std::vector<Id>& gains, const Id* x_begin, const Id* x_end, const SinkWatch& sinks,
                   ClosureRun& run, StampSet& marks, std::vector<Id>& gained) {
  gained.clear();
  marks.reset();
  run.meter.charge(2 * t.size() + gains.size() + static_cast<std::size_t>(x_end - x_begin));
  for (Id a : t) marks.add(full.attribute_rep[a]);
  if (reaches_whole_left_side(full, marks, x_begin, x_end)) {
    gained = gains;  // every gainable attribute lies in C, and C <= closure_F(T)
    return;
  }
  std::size_t unreached = 0;
  marks.reset();  // now: the gains not yet reached
  const Id node = find_set(full.table, index.lhs, t.data(), t.data() + t.size());
  const Id memo = node == kNone ? kNoMemo : component_closure(full, index, run, node);
  for (Id g : gains) {
    if (memo != kNoMemo && std::binary_search(full.memos.begin(memo), full.memos.end(memo), g)) {
      gained.push_back(g);  // T is a left side of F whose component's closure holds g
    } else {
      marks.add(g);
      ++unreached;
    }
  }
  if (unreached == 0) return;
  auto h = hooks([&](Id a) { return marks.contains(a) && --unreached == 0; }, [](Id) { return false; }, sinks.mode,
                 sinks.watched, sinks.watched_set);
  h.sink_scan_ratio = sinks.scan_ratio;
  start_closure(run, index.size());
  if (!seed_closure(index, run, t.data(), t.data() + t.size(), h)) advance_closure(index, run, h);
  for (Id g : gains) {
    if (marks.contains(g) && run.reached.contains(g)) gained.push_back(g);
  }
}

// Returns a pending group other than g whose X' lies within Z, or kNone. A
// left-side attribute in more groups than `fanout` is not followed (it only
// loses a chance to reuse).
Id pending_group_within_z(Groups& groups, std::size_t attribute_count, std::size_t fanout, WorkMeter& meter,
                          GrowthScratch& s, Id g) {
  if (groups.empty_key != kNone && groups.empty_key != g && groups.state[groups.empty_key] == GroupState::kPending) {
    return groups.empty_key;
  }
  if (!groups.have_uses) {
    meter.charge(attribute_count + groups.grouping.keys.ids.size() + groups.grouping.keys.size());
    groups.uses = invert(groups.grouping.keys, attribute_count, [](std::size_t) { return true; });
    groups.have_uses = true;
    s.group_counted.grow(groups.grouping.keys.size());
    s.group_hits.resize(groups.grouping.keys.size());
  }
  s.group_counted.reset();
  for (Id a : s.z.members) {
    meter.charge(1);
    if (groups.uses.length(a) > fanout) continue;
    for (const Id* h = groups.uses.begin(a); h != groups.uses.end(a); ++h) {
      meter.charge(1);
      if (*h == g || groups.state[*h] != GroupState::kPending) continue;
      if (s.group_counted.add(*h)) s.group_hits[*h] = 0;
      if (++s.group_hits[*h] == groups.grouping.keys.length(*h)) return *h;
    }
  }
  return kNone;
}

// Grows Z for group g by steps 3 to 6 of the comment at the top of the
// file, towards `goal`. When `may_demand` and the growth fires the node of a
// pending group, it stops and names that group in `demanded`.
GrowthResult grow_z(const GrowthContext& ctx, FullIndex& full, KnownIndex& known, Groups& groups,
                    GrowthScratch& s, Id g, Goal goal, bool may_demand) {
  const Id* x_begin = groups.grouping.keys.begin(g);
  const Id* x_end = groups.grouping.keys.end(g);
  const SinkMode sinks = goal == Goal::kReport ? SinkMode::kAll : SinkMode::kWatched;
  GrowthResult result;

  // Targets: Y \ X over the group's lines; one in no schema is never gained.
  s.in_target.reset();
  s.watched.clear();
  s.targets.clear();
  bool hopeless = false;
  ctx.meter.charge(1 + groups.grouping.keys.length(g));
  for (const Id* i = groups.grouping.lines.begin(g); i != groups.grouping.lines.end(g); ++i) {
    ctx.meter.charge(1 + ctx.rhs.length(*i));
    for (const Id* b = ctx.rhs.begin(*i); b != ctx.rhs.end(*i); ++b) {
      if (std::binary_search(ctx.lhs.begin(*i), ctx.lhs.end(*i), *b) || !s.in_target.add(*b)) continue;
      s.targets.push_back(*b);
      if (!ctx.live[*b]) s.watched.push_back(*b);
      if (ctx.schemas_by_attribute.length(*b) == 0) hopeless = true;
    }
  }
  std::size_t missing = s.targets.size();
  const bool stop_at_targets = goal == Goal::kTargets;
  if (stop_at_targets && hopeless) return result;

  // Whether the remaining targets all lie in a stored closure_G of a group
  // whose left side Z holds: then they lie in closure_G(X') too.
  auto targets_in_memo = [&](Id memo) {
    ctx.meter.charge(s.targets.size());
    for (Id t : s.targets) {
      if (!s.z.reached.contains(t) && !std::binary_search(groups.memos.begin(memo), groups.memos.end(memo), t)) {
        return false;
      }
    }
    return true;
  };
  bool counting_schemas = false;
  bool found_in_memo = false;
  auto joined = [&](Id a) {
    if (s.in_target.contains(a)) --missing;
    if (counting_schemas && s.c.reached.contains(a)) {
      // a was gainable: its schemas have one gainable attribute fewer, and
      // those that still have some look again, since their T grew.
      ctx.meter.charge(ctx.schemas_by_attribute.length(a));
      for (const Id* j = ctx.schemas_by_attribute.begin(a); j != ctx.schemas_by_attribute.end(a); ++j) {
        if (--s.gain_count[*j] > 0 && s.queued.add(*j)) s.queue.push_back(*j);
      }
    }
    return stop_at_targets && missing == 0;
  };
  auto fired = [&](Id node) {
    const Id h = group_of_node(known, node);
    if (h == kNone || h == g || !stop_at_targets) return false;
    return found_in_memo = targets_in_memo(groups.memo[h]);
  };
  auto h = hooks(joined, fired, sinks, s.watched, s.in_target);
  h.scope = Scope::kKnown;
  h.sink_scan_ratio = ctx.options.sink_scan_ratio;

  // Step 3: Z = closure_K(X'), first by words where K has them.
  if (stop_at_targets && settled_by_words(known.words, x_begin, x_end, s.targets)) {
    result.reached = true;
    return result;
  }
  start_closure(s.z, known.index.size());
  if (seed_closure(known.index, s.z, x_begin, x_end, h) || advance_closure(known.index, s.z, h)) {
    result.reached = missing == 0 || found_in_memo;
    return result;
  }
  // K did not settle the group, and the costly part would start here: when
  // Z holds the left side of a pending group, that group is grown and stored
  // first (its closure is part of this one), and this growth starts again.
  // Looked for no earlier, so that groups K settles never pay for it.
  if (may_demand) {
    result.demanded = pending_group_within_z(groups, ctx.live.size(), ctx.options.group_fanout, ctx.meter, s, g);
    if (result.demanded != kNone) return result;
  }

  // C = closure_F(X'); a target outside it is never gained.
  if (!full.built) {
    build_full(full, known, ctx.lhs, ctx.rhs, ctx.outside_k, ctx.live, ctx.budget, ctx.options.edge_fanout,
               ctx.options.hash_key, ctx.meter, ctx.options.first_epoch);
    fit_closure(s.z, known.index.size());
  }
  const DependencyIndex& index = known.index;
  {
    auto no_stop = hooks([](Id) { return false; }, [](Id) { return false; }, sinks, s.watched, s.in_target);
    no_stop.sink_scan_ratio = ctx.options.sink_scan_ratio;
    start_closure(s.c, index.size());
    seed_closure(index, s.c, x_begin, x_end, no_stop);
    advance_closure(index, s.c, no_stop);
  }
  if (stop_at_targets) {
    for (Id t : s.targets) {
      if (!s.c.reached.contains(t)) return result;
    }
  }

  // The schemas that hold an attribute of C \ Z, with how many.
  s.candidate.reset();
  s.queued.reset();
  s.queue.clear();
  ctx.meter.charge(s.c.members.size());
  for (Id a : s.c.members) {
    if (s.z.reached.contains(a)) continue;
    ctx.meter.charge(ctx.schemas_by_attribute.length(a));
    for (const Id* j = ctx.schemas_by_attribute.begin(a); j != ctx.schemas_by_attribute.end(a); ++j) {
      if (s.candidate.add(*j)) {
        s.gain_count[*j] = 0;
        s.queued.add(*j);
        s.queue.push_back(*j);
      }
      ++s.gain_count[*j];
    }
  }
  counting_schemas = true;

  for (std::size_t q = 0; q < s.queue.size(); ++q) {
    const Id j = s.queue[q];
    s.queued.remove(j);
    ctx.meter.charge(1);
    if (s.gain_count[j] == 0) continue;
    ctx.meter.charge(ctx.schemas.length(j));
    s.t_list.clear();
    s.gains.clear();
    for (const Id* a = ctx.schemas.begin(j); a != ctx.schemas.end(j); ++a) {
      if (s.z.reached.contains(*a)) {
        if (ctx.live[*a]) s.t_list.push_back(*a);  // a sink in T adds only itself
      } else if (s.c.reached.contains(*a)) {
        s.gains.push_back(*a);
      }
    }
    gains_of_step(full, index, s.t_list, s.gains, x_begin, x_end, SinkWatch{sinks, s.watched, s.in_target, ctx.options.sink_scan_ratio}, s.t,
                  s.marks, s.gained);
    if (s.gained.empty()) continue;
    // T -> gained lies in the projection of F onto schema j, so in G, even
    // when the closure behind it stopped early: every attribute in `gained`
    // was reached by closure_F(T) (or lies in the closure of T's component,
    // or in C when T reaches all of X'), and all of them are in schema j.
    ctx.meter.charge(s.t_list.size() + 2 * s.gained.size());
    s.live_gained.clear();
    s.sink_gained.clear();
    for (Id a : s.gained) (ctx.live[a] ? s.live_gained : s.sink_gained).push_back(a);
    if (known.learned_ids + s.t_list.size() + s.gained.size() <= known.learn_budget) {
      known.learned_ids += s.t_list.size() + s.gained.size();
      add_known_node(known, s.t_list.data(), s.t_list.data() + s.t_list.size(), s.live_gained, s.sink_gained);
      // The new node's left side is already in Z: it is applied right here,
      // and its counter in this run never fires.
      fit_closure(s.z, known.index.size());
    }
    for (Id a : s.gained) {
      if (join_attribute(s.z, a, h)) {
        result.reached = true;
        return result;
      }
    }
    if (advance_closure(known.index, s.z, h)) {
      result.reached = missing == 0 || found_in_memo;
      return result;
    }
  }
  result.reached = missing == 0;
  result.complete = true;
  return result;
}

// Stores the live part of Z as the closure of group g, within the budget,
// and gives K a node X' with nothing on its right, so that a later closure
// under K that reaches X' finds it.
void store_group_closure(Groups& groups, KnownIndex& known, const GrowthScratch& s, const std::vector<char>& live,
                         WorkMeter& meter, Id g) {
  meter.charge(2 * s.z.members.size() + groups.grouping.keys.length(g));
  std::vector<Id> sorted;
  for (Id a : s.z.members) {
    if (live[a]) sorted.push_back(a);
  }
  if (groups.memos.ids.size() + sorted.size() > groups.memo_budget) return;
  std::sort(sorted.begin(), sorted.end());
  groups.memos.ids.insert(groups.memos.ids.end(), sorted.begin(), sorted.end());
  groups.memos.starts.push_back(static_cast<Id>(groups.memos.ids.size()));
  groups.memo[g] = static_cast<Id>(groups.memos.size() - 1);
  const std::vector<Id> nothing;
  const Id node = add_node(known.index, groups.grouping.keys.begin(g), groups.grouping.keys.end(g), nothing, nothing);
  known.stored_groups.emplace_back(node, g);
  // In words the node carries the closure itself: X' -> closure_G(X') is in
  // the closure of G, and a mask costs no more than an empty right side.
  if (known.words.on) {
    known.words.nodes.push_back(
        WordNode{attribute_mask(groups.grouping.keys.begin(g), groups.grouping.keys.end(g)),
                 attribute_mask(sorted.data(), sorted.data() + sorted.size())});
  }
}

// ---------------------------------------------------------------------------
// The whole test.

// Returns the size of the input in ids: the scale of every budget.
std::size_t input_ids_of(const IdLists& schemas, const IdLists& lhs, const IdLists& rhs) {
  return schemas.ids.size() + lhs.ids.size() + rhs.ids.size() + schemas.size() + lhs.size();
}

struct Engine {
  const IdLists& schemas;
  const IdLists& lhs;
  const IdLists& rhs;
  std::size_t attribute_count;
  const EngineOptions& options;
  std::uint32_t first_epoch;
  std::size_t input_ids;  // size of the input in ids: the scale of every budget
  WorkMeter& meter;
  SchemaIndex schema_index;

  Engine(std::size_t n, const IdLists& s, const IdLists& l, const IdLists& r, const EngineOptions& o,
         WorkMeter& m)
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

// Step 1: marks the lines whose dependency is in G outright (embedded) and
// returns the others that need a closure, in line order.
std::vector<Id> lines_needing_closure(Engine& e, std::vector<char>& embedded) {
  std::vector<Id> pending;
  std::vector<Id> both_sides;
  // Decompositions are often listed in the order of the dependencies they
  // come from: the schema at the line's own position and the one that held
  // the previous line are tried before the index.
  Id last_holder = kNone;
  for (std::size_t i = 0; i < e.lhs.size(); ++i) {
    e.meter.charge(1 + 2 * (e.lhs.length(i) + e.rhs.length(i)));
    if (std::includes(e.lhs.begin(i), e.lhs.end(i), e.rhs.begin(i), e.rhs.end(i))) continue;
    both_sides.clear();
    std::set_union(e.lhs.begin(i), e.lhs.end(i), e.rhs.begin(i), e.rhs.end(i), std::back_inserter(both_sides));
    const Id* first = both_sides.data();
    const Id* last = first + both_sides.size();
    e.meter.charge(2 * both_sides.size() +
                   (i < e.schemas.size() ? e.schemas.length(i) : 0) +
                   (last_holder != kNone ? e.schemas.length(last_holder) : 0));
    if (i < e.schemas.size() && schema_holds(e.schemas, i, first, last)) {
      last_holder = static_cast<Id>(i);
    } else if (last_holder == kNone || !schema_holds(e.schemas, last_holder, first, last)) {
      last_holder = schema_holding(e.schema_index, first, last);
    }
    if (last_holder != kNone) {
      embedded[i] = 1;
    } else {
      pending.push_back(static_cast<Id>(i));
    }
  }
  return pending;
}

// Step 2 for the pending lines: groups them by X' = X & S & L and collects
// each group's targets.
Groups group_pending(const Engine& e, const std::vector<Id>& pending, const IdLists& by_attribute,
                     const std::vector<char>& live) {
  Groups groups;
  Grouping& grouping = groups.grouping;
  grouping.table.key = e.options.hash_key;
  grouping.group_of.assign(e.lhs.size(), kNone);
  std::vector<Id> key;
  for (Id i : pending) {
    e.meter.charge(1 + 2 * e.lhs.length(i));
    key.clear();
    for (const Id* a = e.lhs.begin(i); a != e.lhs.end(i); ++a) {
      if (by_attribute.length(*a) > 0 && live[*a]) key.push_back(*a);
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
  groups.memo_budget = e.options.memo_budget_per_id * e.input_ids + e.options.budget_fixed;
  return groups;
}

// K: the embedded lines grouped by left side, then one node per group.
KnownIndex index_known(const Engine& e, const std::vector<char>& embedded, const std::vector<char>& live) {
  Grouping by_lhs;
  by_lhs.table.key = e.options.hash_key;
  by_lhs.group_of.assign(e.lhs.size(), kNone);
  e.meter.charge(e.attribute_count + e.lhs.size());
  for (std::size_t i = 0; i < e.lhs.size(); ++i) {
    if (embedded[i]) e.meter.charge(1 + 2 * (e.lhs.length(i) + e.rhs.length(i)));
    if (embedded[i]) by_lhs.group_of[i] = find_or_add_set(by_lhs.table, by_lhs.keys, e.lhs.begin(i), e.lhs.end(i));
  }
  list_lines_by_group(by_lhs);
  KnownIndex known(index_groups(e.attribute_count, std::move(by_lhs), e.rhs, live, e.first_epoch, 0));
  freeze_uses(known.index);
  known.learn_budget = e.options.learn_budget_per_id * e.input_ids + e.options.budget_fixed;
  if (e.options.word_closures) start_words(known, e.input_ids, e.options, e.meter);
  return known;
}

// Settles group g, growing first every group it demands (step 5). Returns
// false when some group settled on the way has a target it does not reach.
bool settle_group(const GrowthContext& ctx, FullIndex& full, KnownIndex& known, Groups& groups,
                  GrowthScratch& s, Id g) {
  std::vector<Id> stack{g};
  groups.state[g] = GroupState::kOnStack;
  bool all_reached = true;
  while (!stack.empty()) {
    const Id top = stack.back();
    const Goal goal = stack.size() > 1 ? Goal::kFixpoint : Goal::kTargets;
    const GrowthResult r = grow_z(ctx, full, known, groups, s, top, goal, /*may_demand=*/true);
    if (r.demanded != kNone) {
      groups.state[r.demanded] = GroupState::kOnStack;
      stack.push_back(r.demanded);
      continue;
    }
    if (r.complete) store_group_closure(groups, known, s, ctx.live, ctx.meter, top);
    groups.state[top] = GroupState::kDone;
    groups.reached[top] = r.reached;
    all_reached = all_reached && r.reached;
    stack.pop_back();
  }
  return all_reached;
}

// Runs the accelerated test, charging `meter` (which throws WorkBudgetSpent
// once its limit is spent); returns whether every dependency is preserved,
// stopping at the first lost one when `after_loss` says so. Otherwise `lost`
// receives every lost line with its Z, in line order.
bool run_accelerated(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
                     const EngineOptions& options, AfterLoss after_loss, WorkMeter& meter,
                     std::vector<LostDependency>& lost) {
  Engine e(attribute_count, schemas, lhs, rhs, options, meter);
  std::vector<char> embedded(lhs.size(), 0);
  const std::vector<Id> pending = lines_needing_closure(e, embedded);
  if (pending.empty()) return true;

  meter.charge(e.input_ids + 2 * attribute_count);  // the indexes built below
  const IdLists& by_attribute = schemas_of(e.schema_index);
  std::vector<char> live(attribute_count, 0);
  for (Id a : lhs.ids) live[a] = 1;
  Groups groups = group_pending(e, pending, by_attribute, live);
  KnownIndex known = index_known(e, embedded, live);
  FullIndex full;
  GrowthScratch s(attribute_count, schemas.size(), meter, e.first_epoch);
  const GrowthContext ctx(schemas, by_attribute, live, lhs, rhs, pending,
                          options.memo_budget_per_id * e.input_ids + options.budget_fixed, options, meter);

  bool all_preserved = true;
  for (Id g = 0; g < groups.grouping.keys.size(); ++g) {
    if (groups.state[g] == GroupState::kDone) continue;
    if (!settle_group(ctx, full, known, groups, s, g)) {
      all_preserved = false;
      if (after_loss == AfterLoss::kStop) return false;
    }
  }
  if (all_preserved) return true;
  // Every line of a group that missed a target is checked against the
  // group's whole Z (all sinks joined) plus its own left side, which X' left
  // out: closure_G(X) = X u closure_G(X').
  std::vector<Id> z;
  for (Id g = 0; g < groups.grouping.keys.size(); ++g) {
    if (groups.reached[g]) continue;
    grow_z(ctx, full, known, groups, s, g, Goal::kReport, /*may_demand=*/false);
    for (const Id* i = groups.grouping.lines.begin(g); i != groups.grouping.lines.end(g); ++i) {
      meter.charge(2 * (s.z.members.size() + lhs.length(*i)) + rhs.length(*i));
      z = s.z.members;
      z.insert(z.end(), lhs.begin(*i), lhs.end(*i));
      std::sort(z.begin(), z.end());
      z.erase(std::unique(z.begin(), z.end()), z.end());
      if (!std::includes(z.begin(), z.end(), rhs.begin(*i), rhs.end(*i))) lost.push_back(LostDependency{*i, z});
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

// The race between the two paths (see the overview). Round r = 0, 1, ...
// runs the accelerated path from scratch with an allowance of B_r = B_0 2^r
// units, B_0 = grant_per_id N + grant_fixed; if it spends it, the plain
// path, which is paused and resumed, never restarted, may work until its
// total reaches s (B_0 + ... + B_r) / c, s = plain_share and c =
// plain_unit_cost (rounded down, at least 1).
//
// Why c: a plain unit touches hashed per-schema counters that miss the
// caches, an accelerated unit mostly dense arrays; measured on the bench
// families, a plain unit takes 17 to 70 times as long. With c = 1 the race
// was fair in units but gave the plain path 70 times the accelerated path's
// time per round, which made inputs that the accelerated path settles in a
// few rounds up to 200 times slower than that path alone. With s = 4 and
// c = 128 both paths get about the same time per round.
//
// Bound: when the plain path ends the test in round R >= 1, it was paused
// at the end of round R - 1, so W_plain >= s (B_0 + ... + B_(R-1)) / c - 1.
// The accelerated path spent at most B_0 (2^(R+1) - 1) <= 4 (B_0 + ... +
// B_(R-1)) <= 4 c (W_plain + 1) / s. When the accelerated path ends the test
// in round R >= 1, the same holds with the plain path's work so far in place
// of W_plain. In round 0 the accelerated path spent at most B_0. So on every
// input, in the units of the work meter, whatever the shortcuts do,
//     T <= (1 + 4c/s) W_plain + 4c/s + B_0.
// In time, with a plain unit costing k accelerated ones, that is at most
// (1 + 4c/(s k)) times the plain path's own time plus B_0: with the defaults
// (4c/s = 128, k = 17..70) between 2.8 and 8.5 times, plus linear time. And
// when the accelerated path ends the test with work A, the plain path has
// had at most 2 s A / c units, about as much time as A took.
// Both paths compute the same verdict and lost list, each exactly, so the
// answer does not depend on which ends first.
bool run_test(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
              const EngineOptions& options, AfterLoss after_loss, std::vector<LostDependency>& lost,
              EngineWork* work) {
  EngineWork counted;
  EngineOptions keyed = options;
  if (keyed.hash_key == 0) keyed.hash_key = random_hash_key();
  std::unique_ptr<PlainTest> plain;  // made in the first round that needs it
  // At least one unit, or the allowance would never grow.
  std::uint64_t allowance = std::max<std::uint64_t>(
      1, saturating_add(saturating_multiply(options.grant_per_id, input_ids_of(schemas, lhs, rhs)),
                        options.grant_fixed));
  std::uint64_t granted = 0;  // B_0 + ... + B_r, the allowances so far
  std::uint64_t plain_limit = 0;
  bool preserved = false;
  for (;; allowance = saturating_multiply(allowance, 2)) {
    ++counted.rounds;
    WorkMeter meter(allowance);
    try {
      preserved = run_accelerated(attribute_count, schemas, lhs, rhs, keyed, after_loss, meter, lost);
      counted.accelerated += meter.used();
      counted.winner = Winner::kAccelerated;
      break;
    } catch (const WorkBudgetSpent&) {
      counted.accelerated += meter.used();
      lost.clear();
    }
    if (options.plain_share == 0) continue;
    if (!plain) {
      plain = std::make_unique<PlainTest>(attribute_count, schemas, lhs, rhs, after_loss, keyed.hash_key,
                                          options.first_epoch);
    }
    granted = saturating_add(granted, allowance);
    plain_limit = std::max<std::uint64_t>(1, saturating_multiply(granted, options.plain_share) /
                                                 std::max<std::uint64_t>(1, options.plain_unit_cost));
    const PlainStatus status = plain->run(plain_limit);
    if (status != PlainStatus::kPaused) {
      preserved = status == PlainStatus::kPreserved;
      lost = plain->lost();
      counted.winner = Winner::kPlain;
      break;
    }
  }
  if (plain) counted.plain = plain->work();
  if (work != nullptr) *work = counted;
  return preserved;
}

}  // namespace

bool preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
               const EngineOptions& options, EngineWork* work) {
  std::vector<LostDependency> unused;
  return run_test(attribute_count, schemas, lhs, rhs, options, AfterLoss::kStop, unused, work);
}

std::vector<LostDependency> lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                              const IdLists& lhs, const IdLists& rhs, const EngineOptions& options,
                                              EngineWork* work) {
  std::vector<LostDependency> lost;
  run_test(attribute_count, schemas, lhs, rhs, options, AfterLoss::kContinue, lost, work);
  return lost;
}

std::vector<std::uint32_t> closure_under(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs,
                                         const std::vector<std::uint32_t>& start) {
  DependencyIndex index(attribute_count);
  const std::vector<Id> none;
  std::vector<Id> right;
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    right.assign(rhs.begin(i), rhs.end(i));
    add_node(index, lhs.begin(i), lhs.end(i), right, none);
  }
  freeze_uses(index);
  NodeCounters counters(1);
  WorkMeter unlimited;
  ClosureRun run(attribute_count, counters, unlimited, 1);
  const StampSet no_watch_set;
  auto h = hooks([](Id) { return false; }, [](Id) { return false; }, SinkMode::kAll, none, no_watch_set);
  start_closure(run, index.size());
  seed_closure(index, run, start.data(), start.data() + start.size(), h);
  advance_closure(index, run, h);
  std::vector<std::uint32_t> closure = run.members;
  std::sort(closure.begin(), closure.end());
  return closure;
}
