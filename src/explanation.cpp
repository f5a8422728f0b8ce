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
// Each visit computes one closure with the engine's ClosureIndex, built once
// for F, so that it costs what it touches, not the size of F.
#include "explanation.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <queue>
#include <utility>

#include "closure_index.h"
#include "per_id_lists.h"
#include "preservation.h"

namespace {

using Id = std::uint32_t;

// The input indexed for the traced growth of one dependency, built once in
// O(size of the input).
struct TracedInput {
  TracedInput(std::size_t attribute_count, const IdLists& schema_lists, const IdLists& lhs_lists,
                const IdLists& rhs_lists)
      : schemas(schema_lists),
        lhs(lhs_lists),
        rhs(rhs_lists),
        schemas_of(invert(schema_lists, attribute_count)),
        closure(attribute_count, lhs_lists, rhs_lists) {
    empty_set_grows = !closure.close({}).empty();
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
GrowthTrace grow(TracedInput& input, std::size_t i, std::size_t max_steps) {
  GrowthTrace trace;
  trace.start.assign(input.lhs.begin(i), input.lhs.end(i));
  const std::size_t k = input.schemas.size();
  std::vector<char> in_z(input.schemas_of.size(), 0);
  std::vector<Id> z;
  std::vector<std::size_t> z_count(k, 0);  // |Z & Rj|
  // |Z & Rj| at Rj's previous step; a first step on an empty Z & Rj is
  // needed only when the empty set has a non-empty closure.
  constexpr std::size_t kNeverVisited = ~std::size_t{0};
  std::vector<std::size_t> count_at_step(k, input.empty_set_grows ? kNeverVisited : 0);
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
    for (const Id* j = input.schemas_of.begin(a); j != input.schemas_of.end(a); ++j) {
      ++z_count[*j];
      if (*j != current) queue(*j);
    }
  };

  // Before the first step every schema lies ahead.
  for (Id a : trace.start) {
    in_z[a] = 1;
    z.push_back(a);
    for (const Id* j = input.schemas_of.begin(a); j != input.schemas_of.end(a); ++j) ++z_count[*j];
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
      for (const Id* a = input.schemas.begin(j); a != input.schemas.end(j); ++a) {
        if (in_z[*a]) step.known.push_back(*a);
      }
      input.closure.close(step.known);
      for (const Id* a = input.schemas.begin(j); a != input.schemas.end(j); ++a) {
        if (!in_z[*a] && input.closure.in_closure(*a)) step.gained.push_back(*a);
      }
      for (Id a : step.gained) add_to_z(a, j);
      count_at_step[j] = z_count[j];
      grew = grew || !step.gained.empty();
      step.closure = input.closure.members();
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
  if (!trace.truncated) trace.missing = set_minus(input.rhs.begin(i), input.rhs.end(i), trace.reached);
  return trace;
}

}  // namespace

std::vector<LostExplanation> explain_lost(std::size_t attribute_count, const IdLists& schemas,
                                          const IdLists& lhs, const IdLists& rhs) {
  std::vector<LostDependency> lost = lost_dependencies(attribute_count, schemas, lhs, rhs);
  std::vector<LostExplanation> explained;
  explained.reserve(lost.size());
  for (LostDependency& l : lost) {
    std::vector<Id> missing = missing_of(*l.reached_part, lhs, rhs, l.index);
    explained.push_back(LostExplanation{l.index, std::move(l.reached_part), std::move(missing)});
  }
  return explained;
}

GrowthTrace trace_growth(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                         const IdLists& rhs, std::size_t dependency, std::size_t max_steps) {
  TracedInput input(attribute_count, schemas, lhs, rhs);
  return grow(input, dependency, max_steps);
}

// The growth table of one dependency, built on trace_growth's steps. A schema
// that is not a step cannot add anything, and why depends only on whether Z
// has met it yet: Z only grows, so Z & Ri becomes non-empty at one moment and
// stays so. Each attribute's moment of entering Z (0 for X, else the number
// of the step that gained it) gives each schema its first meeting with Z in
// one pass over the schemas; after that, every schema of every pass costs
// O(1), and consecutive skipped schemas of one reason fold into one row.
namespace {

constexpr std::size_t kNever = ~std::size_t{0};

// Appends row `row` unless `rows` already holds `max_rows`; returns whether
// it did.
bool add_row(DependencyExplanation& e, GrowthRow row, std::size_t max_rows) {
  if (e.rows.size() == max_rows) {
    e.truncated = true;
    return false;
  }
  e.rows.push_back(std::move(row));
  return true;
}

// Skips schema j: folds it into the previous row when that row is a skip of
// the same kind ending just before j in the same pass.
bool skip_schema(DependencyExplanation& e, GrowthRowKind kind, std::size_t pass, std::size_t j,
                 std::size_t max_rows) {
  if (!e.rows.empty()) {
    GrowthRow& last = e.rows.back();
    if (last.kind == kind && last.pass == pass && last.last_schema + 1 == j) {
      last.last_schema = j;
      return true;
    }
  }
  GrowthRow row;
  row.kind = kind;
  row.pass = pass;
  row.first_schema = row.last_schema = j;
  return add_row(e, std::move(row), max_rows);
}

GrowthRow step_row(const GrowthStep& s, std::size_t number, const IdLists& schemas) {
  GrowthRow row;
  row.kind = GrowthRowKind::kStep;
  row.pass = s.pass;
  row.first_schema = row.last_schema = s.schema;
  row.step = number;
  row.known = s.known;
  std::set_intersection(s.closure.begin(), s.closure.end(), schemas.begin(s.schema), schemas.end(s.schema),
                        std::back_inserter(row.closure_in_schema));
  std::set_difference(s.closure.begin(), s.closure.end(), schemas.begin(s.schema), schemas.end(s.schema),
                      std::back_inserter(row.closure_outside));
  row.gained = s.gained;
  return row;
}

std::size_t embedding_schema(const IdLists& schemas, const std::vector<std::uint32_t>& x_and_y) {
  for (std::size_t j = 0; j < schemas.size(); ++j) {
    if (std::includes(schemas.begin(j), schemas.end(j), x_and_y.begin(), x_and_y.end())) return j;
  }
  return kNoSchema;
}

}  // namespace

DependencyExplanation explain_dependency(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                                         const IdLists& rhs, std::size_t dependency, std::size_t max_rows) {
  const GrowthTrace trace = trace_growth(attribute_count, schemas, lhs, rhs, dependency, max_rows);
  DependencyExplanation e;
  e.index = dependency;
  e.start = trace.start;
  std::vector<std::uint32_t> x_and_y;
  std::set_union(lhs.begin(dependency), lhs.end(dependency), rhs.begin(dependency), rhs.end(dependency),
                 std::back_inserter(x_and_y));
  e.embedding_schema = embedding_schema(schemas, x_and_y);

  std::vector<std::size_t> entered(attribute_count, kNever);  // step that brought an attribute into Z
  for (std::uint32_t a : trace.start) entered[a] = 0;
  for (std::size_t s = 0; s < trace.steps.size(); ++s) {
    for (std::uint32_t a : trace.steps[s].gained) entered[a] = s + 1;
  }
  const std::size_t k = schemas.size();
  std::vector<std::size_t> first_meeting(k, kNever);  // steps done when Z & Ri became non-empty
  for (std::size_t j = 0; j < k; ++j) {
    for (const std::uint32_t* a = schemas.begin(j); a != schemas.end(j); ++a) {
      first_meeting[j] = std::min(first_meeting[j], entered[*a]);
    }
  }

  std::vector<std::size_t> row_of_step(trace.steps.size(), kNotGained);
  std::size_t done = 0;  // steps laid out so far
  const std::size_t passes = trace.passes;
  for (std::size_t pass = 1; pass <= passes && !e.truncated; ++pass) {
    for (std::size_t j = 0; j < k; ++j) {
      if (done < trace.steps.size() && trace.steps[done].pass == pass && trace.steps[done].schema == j) {
        if (!add_row(e, step_row(trace.steps[done], done + 1, schemas), max_rows)) break;
        row_of_step[done++] = e.rows.size() - 1;
        continue;
      }
      if (trace.truncated && done == trace.steps.size()) {
        e.truncated = true;  // the growth stopped at this schema
        break;
      }
      const GrowthRowKind kind = first_meeting[j] <= done ? GrowthRowKind::kUnchanged : GrowthRowKind::kEmptyMeet;
      if (!skip_schema(e, kind, pass, j, max_rows)) break;
    }
    e.passes = pass;
  }

  for (std::size_t s = 0; s < done; ++s) {
    e.reached.insert(e.reached.end(), trace.steps[s].gained.begin(), trace.steps[s].gained.end());
  }
  e.reached.insert(e.reached.end(), trace.start.begin(), trace.start.end());
  std::sort(e.reached.begin(), e.reached.end());
  for (const std::uint32_t* a = rhs.begin(dependency); a != rhs.end(dependency); ++a) {
    const std::size_t when = entered[*a];
    e.gained_by.push_back(when == 0 ? kInStart : when != kNever && when <= done ? row_of_step[when - 1] : kNotGained);
  }
  e.preserved = std::includes(e.reached.begin(), e.reached.end(), rhs.begin(dependency), rhs.end(dependency));
  if (!e.truncated) e.missing = trace.missing;
  return e;
}
