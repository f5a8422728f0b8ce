// The fast preservation test.
//
// A decomposition R1..Rk preserves F when every f: X -> Y of F follows from
// G, the union of the projections of F onto the schemas. The textbook test
// grows Z from X by Z += closure_F(Z & Ri) & Ri over all schemas until
// nothing changes, and checks Y <= Z; Z is then closure_G(X). This file
// decides the same thing with much less work:
//
//  1. A dependency with Y <= X, or with X u Y inside one schema, is in G
//     outright and needs no closure (the schema at the dependency's position
//     and the previous one's holder are tried first, then the schemas of its
//     rarest attribute through an index from attribute to schemas).
//  2. The remaining dependencies are first tried against the "known" set:
//     the embedded dependencies plus every X -> Z already proved. Everything
//     known lies in G+, so closure_known(X) <= closure_G(X), and a right side
//     found there is preserved. Data-mined dependency lists are mostly
//     derivable from embedded ones, so this settles nearly all of them.
//  3. Only what is left runs the Z growth, as a worklist: a schema is looked
//     at again only when Z gained one of its attributes, and only when it
//     holds an attribute of C = closure_F(X) not yet in Z (nothing outside C
//     can ever be gained). A closure_F(Z & Ri) stops as soon as it has reached
//     every attribute that could be gained, and is skipped altogether when
//     Z & Ri determines all of X through single-attribute dependencies
//     (strongly connected components), because its closure then holds C.
//
// Closures are the counter-based linear-time algorithm (Beeri and Bernstein):
// each dependency counts the left-side attributes not yet reached and fires
// at zero. Per-closure state is stamped with an epoch instead of cleared, so
// a closure costs what it touches, not the size of F.
#include "preservation.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Id = std::uint32_t;

// Dependencies indexed for closure: for every attribute, the dependencies
// that hold it on their left side.
struct DependencyIndex {
  std::vector<std::vector<Id>> uses;  // attribute -> dependencies
  std::vector<Id> lhs_size;           // per dependency
  IdLists rhs;                        // per dependency
  std::vector<Id> unconditional;      // dependencies with an empty left side
};

void add_dependency(DependencyIndex& index, const Id* lhs_begin, const Id* lhs_end, const Id* rhs_begin,
                    const Id* rhs_end) {
  const auto dep = static_cast<Id>(index.lhs_size.size());
  index.lhs_size.push_back(static_cast<Id>(lhs_end - lhs_begin));
  for (const Id* a = lhs_begin; a != lhs_end; ++a) index.uses[*a].push_back(dep);
  if (lhs_begin == lhs_end) index.unconditional.push_back(dep);
  index.rhs.ids.insert(index.rhs.ids.end(), rhs_begin, rhs_end);
  index.rhs.starts.push_back(static_cast<Id>(index.rhs.ids.size()));
}

// Scratch state of closures over one index, reused from call to call.
struct ClosureScratch {
  std::uint32_t epoch = 0;
  std::vector<std::uint32_t> member_epoch;  // attribute is a member when equal to epoch
  std::vector<std::uint32_t> count_epoch;   // dependency's counter is live when equal to epoch
  std::vector<Id> missing;                  // left-side attributes not yet reached
  std::vector<Id> members;                  // the closure, in the order reached
};

bool is_member(const ClosureScratch& s, Id a) { return s.member_epoch[a] == s.epoch; }

// Computes the closure of [begin, end) under `index` into s.members. Calls
// stop(a) for every attribute as it joins, and returns true as soon as stop
// does, leaving the closure incomplete; returns false when it is complete.
template <typename Stop>
bool close(const DependencyIndex& index, ClosureScratch& s, const Id* begin, const Id* end, Stop stop) {
  ++s.epoch;
  s.count_epoch.resize(index.lhs_size.size(), 0);
  s.missing.resize(index.lhs_size.size(), 0);
  s.members.clear();
  auto join = [&](Id a) {
    if (s.member_epoch[a] == s.epoch) return false;
    s.member_epoch[a] = s.epoch;
    s.members.push_back(a);
    return stop(a);
  };
  auto fire = [&](Id dep) {
    for (const Id* b = index.rhs.begin(dep); b != index.rhs.end(dep); ++b) {
      if (join(*b)) return true;
    }
    return false;
  };
  for (const Id* a = begin; a != end; ++a) {
    if (join(*a)) return true;
  }
  for (Id dep : index.unconditional) {
    if (fire(dep)) return true;
  }
  for (std::size_t next = 0; next < s.members.size(); ++next) {
    for (Id dep : index.uses[s.members[next]]) {
      if (s.count_epoch[dep] != s.epoch) {
        s.count_epoch[dep] = s.epoch;
        s.missing[dep] = index.lhs_size[dep];
      }
      if (--s.missing[dep] == 0 && fire(dep)) return true;
    }
  }
  return false;
}

// Stamp set over a fixed universe, emptied in O(1) by a new epoch.
struct StampSet {
  std::uint32_t epoch = 1;
  std::vector<std::uint32_t> stamp;
};

void clear(StampSet& set) { ++set.epoch; }
bool contains(const StampSet& set, Id a) { return set.stamp[a] == set.epoch; }
void insert(StampSet& set, Id a) { set.stamp[a] = set.epoch; }

// Inverts the schema lists: for every attribute, the schemas that hold it.
IdLists schemas_by_attribute(std::size_t attribute_count, const IdLists& schemas) {
  IdLists by_attribute;  // built by schema_index
  by_attribute.starts.assign(attribute_count + 1, 0);
  for (Id a : schemas.ids) ++by_attribute.starts[a + 1];
  for (std::size_t a = 0; a < attribute_count; ++a) by_attribute.starts[a + 1] += by_attribute.starts[a];
  by_attribute.ids.resize(schemas.ids.size());
  std::vector<Id> fill(by_attribute.starts.begin(), by_attribute.starts.end() - 1);
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    for (const Id* a = schemas.begin(j); a != schemas.end(j); ++a) by_attribute.ids[fill[*a]++] = static_cast<Id>(j);
  }
  return by_attribute;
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

// Returns a schema that holds the sorted, non-empty set [begin, end), or
// kNoSchema; tries only the schemas of its rarest attribute.
constexpr Id kNoSchema = ~Id{0};

Id schema_holding(const IdLists& schemas, const IdLists& by_attribute, const Id* begin, const Id* end) {
  Id rarest = *begin;
  for (const Id* a = begin; a != end; ++a) {
    if (by_attribute.length(*a) < by_attribute.length(rarest)) rarest = *a;
  }
  for (const Id* j = by_attribute.begin(rarest); j != by_attribute.end(rarest); ++j) {
    if (schema_holds(schemas, *j, begin, end)) return *j;
  }
  return kNoSchema;
}

// Representative of each attribute's strongly connected component in the
// graph with an edge a -> b for every dependency {a} -> ...b...: attributes
// with one representative have one closure. Tarjan's algorithm, iterative.
std::vector<Id> component_representatives(std::size_t attribute_count, const IdLists& lhs, const IdLists& rhs) {
  IdLists edges;
  edges.starts.assign(attribute_count + 1, 0);
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    if (lhs.length(i) == 1) edges.starts[*lhs.begin(i) + 1] += static_cast<Id>(rhs.length(i));
  }
  for (std::size_t a = 0; a < attribute_count; ++a) edges.starts[a + 1] += edges.starts[a];
  edges.ids.resize(edges.starts.back());
  std::vector<Id> fill(edges.starts.begin(), edges.starts.end() - 1);
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    if (lhs.length(i) == 1) {
      for (const Id* b = rhs.begin(i); b != rhs.end(i); ++b) edges.ids[fill[*lhs.begin(i)]++] = *b;
    }
  }

  constexpr Id kUnvisited = ~Id{0};
  std::vector<Id> rep(attribute_count, kUnvisited);
  std::vector<Id> order(attribute_count, kUnvisited);
  std::vector<Id> low(attribute_count, 0);
  std::vector<Id> stack;
  std::vector<std::pair<Id, Id>> calls;  // attribute, next edge position
  Id counter = 0;
  for (Id root = 0; root < attribute_count; ++root) {
    if (order[root] != kUnvisited) continue;
    calls.emplace_back(root, edges.starts[root]);
    order[root] = low[root] = counter++;
    stack.push_back(root);
    while (!calls.empty()) {
      auto& [v, e] = calls.back();
      if (e < edges.starts[v + 1]) {
        const Id w = edges.ids[e++];
        if (order[w] == kUnvisited) {
          order[w] = low[w] = counter++;
          stack.push_back(w);
          calls.emplace_back(w, edges.starts[w]);
        } else if (rep[w] == kUnvisited) {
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
          rep[w] = done;
        } while (w != done);
      }
    }
  }
  return rep;
}

struct Engine {
  std::size_t attribute_count;
  const IdLists& schemas;
  const IdLists& lhs;
  const IdLists& rhs;
  IdLists by_attribute;  // built by schema_index

  DependencyIndex full;   // all of F
  DependencyIndex known;  // dependencies proved to lie in G+
  ClosureScratch full_scratch;
  ClosureScratch known_scratch;
  std::vector<Id> rep;                 // component representative per attribute
  std::vector<Id> unconditional_gain;  // closure_F({}) restricted to schema attributes

  StampSet in_z, in_c, in_target, in_gains, rep_of_t;
  std::vector<char> queued;  // per schema
  bool full_ready = false;
};

// Returns the index from attribute to schemas, building it on first use: when
// every dependency is found in a schema by position it is never needed.
const IdLists& schema_index(Engine& e) {
  if (e.by_attribute.starts.size() != e.attribute_count + 1) {
    e.by_attribute = schemas_by_attribute(e.attribute_count, e.schemas);
  }
  return e.by_attribute;
}

DependencyIndex empty_index(std::size_t attribute_count) {
  DependencyIndex index;
  index.uses.resize(attribute_count);
  return index;
}

ClosureScratch scratch_for(std::size_t attribute_count) {
  ClosureScratch s;
  s.member_epoch.assign(attribute_count, 0);
  return s;
}

StampSet stamp_set(std::size_t size) {
  StampSet set;
  set.stamp.assign(size, 0);
  return set;
}

// Sets up the closures under the known dependencies, which start as the
// embedded ones.
void prepare_known(Engine& e, const std::vector<char>& embedded) {
  const std::size_t n = e.attribute_count;
  e.known = empty_index(n);
  for (std::size_t i = 0; i < e.lhs.size(); ++i) {
    if (embedded[i]) add_dependency(e.known, e.lhs.begin(i), e.lhs.end(i), e.rhs.begin(i), e.rhs.end(i));
  }
  e.known_scratch = scratch_for(n);
  e.in_target = stamp_set(n);
}

// Sets up what growing Z needs: the index of all of F, its components and
// the worklist state. Done on first use only, since on most inputs the known
// dependencies settle everything and this would double the memory.
void prepare_full(Engine& e) {
  if (e.full_ready) return;
  e.full_ready = true;
  const std::size_t n = e.attribute_count;
  e.full = empty_index(n);
  // Exact reservations: growing by doubling would leave up to half of this,
  // the largest structure of the engine, unused.
  std::vector<std::size_t> uses(n, 0);
  for (Id a : e.lhs.ids) ++uses[a];
  for (std::size_t a = 0; a < n; ++a) e.full.uses[a].reserve(uses[a]);
  e.full.lhs_size.reserve(e.lhs.size());
  e.full.rhs.ids.reserve(e.rhs.ids.size());
  e.full.rhs.starts.reserve(e.rhs.starts.size());
  for (std::size_t i = 0; i < e.lhs.size(); ++i) {
    add_dependency(e.full, e.lhs.begin(i), e.lhs.end(i), e.rhs.begin(i), e.rhs.end(i));
  }
  e.full_scratch = scratch_for(n);
  schema_index(e);
  e.rep = component_representatives(n, e.lhs, e.rhs);
  e.in_z = stamp_set(n);
  e.in_c = stamp_set(n);
  e.in_gains = stamp_set(n);
  e.rep_of_t = stamp_set(n);
  e.queued.assign(e.schemas.size(), 0);
  if (!e.full.unconditional.empty()) {
    close(e.full, e.full_scratch, nullptr, nullptr, [](Id) { return false; });
    for (Id a : e.full_scratch.members) {
      if (e.by_attribute.length(a) > 0) e.unconditional_gain.push_back(a);
    }
  }
}

// Returns whether every attribute of the sorted set [begin, end) has its
// representative among those stamped in e.rep_of_t.
bool representatives_covered(const Engine& e, const Id* begin, const Id* end) {
  for (const Id* a = begin; a != end; ++a) {
    if (!contains(e.rep_of_t, e.rep[*a])) return false;
  }
  return true;
}

// Grows Z for dependency i by the worklist described at the top of the file,
// starting from the members of e.known_scratch (closure_known of its left
// side). Returns whether its right side ends up in Z; when it does not, Z
// grew to its fixpoint and `reached` receives it, sorted.
bool grow_z(Engine& e, std::size_t i, std::vector<Id>& reached) {
  prepare_full(e);
  const Id* x_begin = e.lhs.begin(i);
  const Id* x_end = e.lhs.end(i);

  close(e.full, e.full_scratch, x_begin, x_end, [](Id) { return false; });
  clear(e.in_c);
  for (Id a : e.full_scratch.members) insert(e.in_c, a);

  clear(e.in_z);
  clear(e.in_target);
  for (const Id* b = e.rhs.begin(i); b != e.rhs.end(i); ++b) insert(e.in_target, *b);
  std::size_t missing = e.rhs.length(i);
  std::vector<Id> z;
  std::vector<Id> queue;
  auto add_to_z = [&](Id a) {
    if (contains(e.in_z, a)) return;
    insert(e.in_z, a);
    z.push_back(a);
    if (contains(e.in_target, a)) --missing;
    for (const Id* j = e.by_attribute.begin(a); j != e.by_attribute.end(a); ++j) {
      if (!e.queued[*j]) {
        e.queued[*j] = 1;
        queue.push_back(*j);
      }
    }
  };
  for (Id a : e.known_scratch.members) add_to_z(a);
  for (Id a : e.unconditional_gain) add_to_z(a);

  std::vector<Id> t;
  std::vector<Id> gains;
  for (std::size_t q = 0; q < queue.size() && missing > 0; ++q) {
    const Id j = queue[q];
    e.queued[j] = 0;
    t.clear();
    gains.clear();
    for (const Id* a = e.schemas.begin(j); a != e.schemas.end(j); ++a) {
      if (contains(e.in_z, *a)) {
        t.push_back(*a);
      } else if (contains(e.in_c, *a)) {
        gains.push_back(*a);
      }
    }
    if (gains.empty()) continue;
    clear(e.rep_of_t);
    for (Id a : t) insert(e.rep_of_t, e.rep[a]);
    if (!representatives_covered(e, x_begin, x_end)) {
      std::size_t unreached = gains.size();
      clear(e.in_gains);
      for (Id a : gains) insert(e.in_gains, a);
      close(e.full, e.full_scratch, t.data(), t.data() + t.size(),
            [&](Id a) { return contains(e.in_gains, a) && --unreached == 0; });
      gains.erase(std::remove_if(gains.begin(), gains.end(),
                                 [&](Id a) { return !is_member(e.full_scratch, a); }),
                  gains.end());
    }
    for (Id a : gains) add_to_z(a);
  }
  for (std::size_t q = 0; q < queue.size(); ++q) e.queued[queue[q]] = 0;

  // Whatever Z reached is implied by the projections: remember it.
  std::vector<Id> gained;
  std::sort(z.begin(), z.end());
  std::set_difference(z.begin(), z.end(), x_begin, x_end, std::back_inserter(gained));
  if (!gained.empty()) add_dependency(e.known, x_begin, x_end, gained.data(), gained.data() + gained.size());
  if (missing > 0) reached = std::move(z);
  return missing == 0;
}

// Returns whether dependency i, which is neither trivial nor embedded, is
// preserved: first against the known dependencies, then by growing Z. When
// it is lost, `reached` receives the whole Z, sorted.
bool dependency_preserved(Engine& e, std::size_t i, std::vector<Id>& reached) {
  clear(e.in_target);
  for (const Id* b = e.rhs.begin(i); b != e.rhs.end(i); ++b) insert(e.in_target, *b);
  std::size_t unreached = e.rhs.length(i);
  const bool found = close(e.known, e.known_scratch, e.lhs.begin(i), e.lhs.end(i),
                           [&](Id a) { return contains(e.in_target, a) && --unreached == 0; });
  return found || grow_z(e, i, reached);
}

// Whether to go on past the first lost dependency.
enum class AfterLoss { kStop, kContinue };

// Runs the test over every dependency and appends each lost one to `lost`,
// stopping after the first when `after_loss` says so.
void find_lost(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
               AfterLoss after_loss, std::vector<LostDependency>& lost) {
  Engine e{attribute_count, schemas, lhs, rhs, {}, {}, {}, {}, {},
           {}, {}, {}, {}, {}, {}, {}, {}, false};
  std::vector<char> embedded(lhs.size(), 0);
  std::vector<Id> pending;
  std::vector<Id> both_sides;
  // Decompositions are often listed in the order of the dependencies they
  // come from, one schema per dependency or per group of them: the schema at
  // the dependency's own position and the one that held the previous
  // dependency are tried before the index, at the cost of a sequential read.
  Id last_holder = kNoSchema;
  for (std::size_t i = 0; i < lhs.size(); ++i) {
    if (std::includes(lhs.begin(i), lhs.end(i), rhs.begin(i), rhs.end(i))) continue;
    both_sides.clear();
    std::set_union(lhs.begin(i), lhs.end(i), rhs.begin(i), rhs.end(i), std::back_inserter(both_sides));
    const Id* first = both_sides.data();
    const Id* last = first + both_sides.size();
    if (i < schemas.size() && schema_holds(schemas, i, first, last)) {
      last_holder = static_cast<Id>(i);
    } else if (last_holder == kNoSchema || !schema_holds(schemas, last_holder, first, last)) {
      last_holder = schema_holding(schemas, schema_index(e), first, last);
    }
    if (last_holder != kNoSchema) {
      embedded[i] = 1;
    } else {
      pending.push_back(static_cast<Id>(i));
    }
  }
  if (pending.empty()) return;
  prepare_known(e, embedded);
  for (Id i : pending) {
    std::vector<Id> reached;
    if (!dependency_preserved(e, i, reached)) {
      lost.push_back(LostDependency{i, std::move(reached)});
      if (after_loss == AfterLoss::kStop) return;
    }
  }
}

}  // namespace

bool preserves(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs) {
  std::vector<LostDependency> lost;
  find_lost(attribute_count, schemas, lhs, rhs, AfterLoss::kStop, lost);
  return lost.empty();
}

std::vector<LostDependency> lost_dependencies(std::size_t attribute_count, const IdLists& schemas,
                                              const IdLists& lhs, const IdLists& rhs) {
  std::vector<LostDependency> lost;
  find_lost(attribute_count, schemas, lhs, rhs, AfterLoss::kContinue, lost);
  return lost;
}
