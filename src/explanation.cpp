// Explanations of lost dependencies. The list of lost dependencies and their
// Z comes from the fast engine; this file adds what a reader needs to see
// why: the right-side attributes Z does not reach, and the textbook Z-growth.
//
// The growth runs the passes a student writes down (schemas in input order,
// Z += closure_F(Z & Ri) & Ri, until a pass adds nothing) but skips a schema
// whose Z & Ri has not grown since its previous step: closure_F is monotone
// and idempotent, so such a step adds nothing. Which schemas grew is kept in
// two min-heaps, this pass's (positions after the current one) and the next
// pass's, so a pass costs O(s log k) for the s schemas it visits, not O(k).
// Each visit computes one closure with the counter-based linear-time
// algorithm (Beeri and Bernstein) over an index of F built once, its marks
// kept in the engine's StampSets so that it costs what it touches, not the
// size of F.
#include "explanation.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <queue>
#include <utility>

#include "preservation.h"

namespace {

using Id = std::uint32_t;

// Turns per-set lists of members into, for every member, the sets holding
// it: the inverse of `sets` over ids below `id_count`. O(total size).
IdLists invert(std::size_t id_count, const IdLists& sets) {
  IdLists by_member;
  by_member.starts.assign(id_count + 1, 0);
  for (Id a : sets.ids) ++by_member.starts[a + 1];
  for (std::size_t a = 0; a < id_count; ++a) by_member.starts[a + 1] += by_member.starts[a];
  by_member.ids.resize(sets.ids.size());
  std::vector<Id> fill(by_member.starts.begin(), by_member.starts.end() - 1);
  for (std::size_t s = 0; s < sets.size(); ++s) {
    for (const Id* a = sets.begin(s); a != sets.end(s); ++a) by_member.ids[fill[*a]++] = static_cast<Id>(s);
  }
  return by_member;
}

// F indexed for closures, with the scratch state that closures reuse.
struct ClosureIndex {
  ClosureIndex(std::size_t attribute_count, const IdLists& lhs_lists, const IdLists& rhs_lists)
      : lhs(lhs_lists),
        rhs(rhs_lists),
        uses(invert(attribute_count, lhs_lists)),
        in_closure(attribute_count),
        counting(lhs_lists.size()),
        unmet(lhs_lists.size(), 0) {
    for (std::size_t i = 0; i < lhs.size(); ++i) {
      if (lhs.length(i) == 0) unconditional.push_back(static_cast<Id>(i));
    }
  }

  const IdLists& lhs;
  const IdLists& rhs;
  IdLists uses;                             // attribute -> dependencies with it on the left
  std::vector<Id> unconditional;            // dependencies with an empty left side
  StampSet in_closure;                      // attributes of the last closure
  StampSet counting;                        // dependencies whose `unmet` is live in this closure
  std::vector<Id> unmet;                    // per dependency: left-side attributes not yet reached
  std::vector<Id> members;                  // the last closure, in the order reached
};

// Computes closure_F(start) into index.members (unordered); O(attributes and
// dependency entries touched).
void close_under_all(ClosureIndex& index, const std::vector<Id>& start) {
  index.in_closure.reset();
  index.counting.reset();
  index.members.clear();
  auto join = [&](Id a) {
    if (index.in_closure.add(a)) index.members.push_back(a);
  };
  auto fire = [&](Id dep) {
    for (const Id* b = index.rhs.begin(dep); b != index.rhs.end(dep); ++b) join(*b);
  };
  for (Id a : start) join(a);
  for (Id dep : index.unconditional) fire(dep);
  for (std::size_t next = 0; next < index.members.size(); ++next) {
    const Id a = index.members[next];
    for (const Id* dep = index.uses.begin(a); dep != index.uses.end(a); ++dep) {
      if (index.counting.add(*dep)) index.unmet[*dep] = static_cast<Id>(index.lhs.length(*dep));
      if (--index.unmet[*dep] == 0) fire(*dep);
    }
  }
}

// Everything the growth of one dependency reads, built once per input in
// O(size of the input).
struct GrowthContext {
  GrowthContext(std::size_t attribute_count, const IdLists& schema_lists, const IdLists& lhs_lists,
                const IdLists& rhs_lists)
      : schemas(schema_lists),
        lhs(lhs_lists),
        rhs(rhs_lists),
        schemas_of(invert(attribute_count, schema_lists)),
        closure(attribute_count, lhs_lists, rhs_lists) {
    close_under_all(closure, {});
    empty_set_grows = !closure.members.empty();
  }

  const IdLists& schemas;
  const IdLists& lhs;
  const IdLists& rhs;
  IdLists schemas_of;  // attribute -> schemas holding it
  ClosureIndex closure;
  bool empty_set_grows = false;  // closure_F({}) is not empty
};

std::vector<Id> set_minus(const Id* begin, const Id* end, const std::vector<Id>& sorted) {
  std::vector<Id> rest;
  std::set_difference(begin, end, sorted.begin(), sorted.end(), std::back_inserter(rest));
  return rest;
}

using MinHeap = std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<std::size_t>>;

// Runs the growth of dependency i as described at the top of the file,
// recording up to `max_steps` steps.
GrowthTrace grow(GrowthContext& c, std::size_t i, std::size_t max_steps) {
  GrowthTrace trace;
  trace.start.assign(c.lhs.begin(i), c.lhs.end(i));
  const std::size_t k = c.schemas.size();
  std::vector<char> in_z(c.schemas_of.size(), 0);
  std::vector<Id> z;
  std::vector<std::size_t> z_count(k, 0);  // |Z & Rj|
  // |Z & Rj| at Rj's previous step; a first step on an empty Z & Rj is
  // needed only when the empty set has a non-empty closure.
  constexpr std::size_t kNeverVisited = ~std::size_t{0};
  std::vector<std::size_t> count_at_step(k, c.empty_set_grows ? kNeverVisited : 0);
  std::vector<std::size_t> queued_for_pass(k, 0);
  MinHeap this_pass;
  MinHeap next_pass;
  std::size_t pass = 1;
  std::size_t position = 0;  // schema of the current step

  auto queue = [&](std::size_t j) {
    if (j > position) {
      if (queued_for_pass[j] != pass) {
        queued_for_pass[j] = pass;
        this_pass.push(j);
      }
    } else if (queued_for_pass[j] != pass + 1) {
      queued_for_pass[j] = pass + 1;
      next_pass.push(j);
    }
  };
  auto add_to_z = [&](Id a, std::size_t current) {
    in_z[a] = 1;
    z.push_back(a);
    for (const Id* j = c.schemas_of.begin(a); j != c.schemas_of.end(a); ++j) {
      ++z_count[*j];
      if (*j != current) queue(*j);
    }
  };

  // Before the first step every schema lies ahead.
  for (Id a : trace.start) {
    in_z[a] = 1;
    z.push_back(a);
    for (const Id* j = c.schemas_of.begin(a); j != c.schemas_of.end(a); ++j) ++z_count[*j];
  }
  for (std::size_t j = 0; j < k; ++j) {
    if (z_count[j] != count_at_step[j]) {
      queued_for_pass[j] = pass;
      this_pass.push(j);
    }
  }

  for (;;) {
    bool grew = false;
    while (!this_pass.empty()) {
      const std::size_t j = this_pass.top();
      this_pass.pop();
      if (z_count[j] == count_at_step[j]) continue;
      if (trace.steps.size() == max_steps) {
        trace.truncated = true;
        break;
      }
      position = j;
      GrowthStep step;
      step.pass = pass;
      step.schema = j;
      for (const Id* a = c.schemas.begin(j); a != c.schemas.end(j); ++a) {
        if (in_z[*a]) step.known.push_back(*a);
      }
      close_under_all(c.closure, step.known);
      for (const Id* a = c.schemas.begin(j); a != c.schemas.end(j); ++a) {
        if (!in_z[*a] && c.closure.in_closure.contains(*a)) step.gained.push_back(*a);
      }
      for (Id a : step.gained) add_to_z(a, j);
      count_at_step[j] = z_count[j];
      grew = grew || !step.gained.empty();
      step.closure = c.closure.members;
      std::sort(step.closure.begin(), step.closure.end());
      trace.steps.push_back(std::move(step));
    }
    if (trace.truncated || !grew) break;
    ++pass;
    position = 0;
    std::swap(this_pass, next_pass);
  }
  trace.passes = pass;
  for (Id a : z) in_z[a] = 0;
  std::sort(z.begin(), z.end());
  trace.reached = std::move(z);
  if (!trace.truncated) trace.missing = set_minus(c.rhs.begin(i), c.rhs.end(i), trace.reached);
  return trace;
}

}  // namespace

std::vector<LostExplanation> explain_lost(std::size_t attribute_count, const IdLists& schemas,
                                          const IdLists& lhs, const IdLists& rhs) {
  std::vector<LostDependency> lost = lost_dependencies(attribute_count, schemas, lhs, rhs);
  std::vector<LostExplanation> explained;
  explained.reserve(lost.size());
  for (LostDependency& l : lost) {
    std::vector<Id> missing = set_minus(rhs.begin(l.index), rhs.end(l.index), l.reached);
    explained.push_back(LostExplanation{l.index, std::move(l.reached), std::move(missing)});
  }
  return explained;
}

GrowthTrace trace_growth(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                         const IdLists& rhs, std::size_t dependency, std::size_t max_steps) {
  GrowthContext c(attribute_count, schemas, lhs, rhs);
  return grow(c, dependency, max_steps);
}
