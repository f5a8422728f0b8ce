// Why a decomposition is not dependency-preserving: every lost dependency with
// the set Z its left side reaches through the projections, and the textbook
// Z-growth of any one dependency, step by step.
#ifndef FDPRESERVE_EXPLANATION_H_
#define FDPRESERVE_EXPLANATION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"

// One dependency that the decomposition does not preserve.
struct LostExplanation {
  std::size_t index;                   // position of the dependency in the input
  std::vector<std::uint32_t> reached;  // Z: closure of its left side under the projections, ascending ids
  std::vector<std::uint32_t> missing;  // right-side ids outside Z, ascending; never empty
};

// Returns every dependency lhs[i] -> rhs[i] that `schemas` does not preserve,
// in input order, each with its Z and its missing attributes. Attribute ids
// are below `attribute_count`. Empty when every dependency is preserved
// (always so when there are no dependencies).
std::vector<LostExplanation> explain_lost(std::size_t attribute_count, const IdLists& schemas,
                                          const IdLists& lhs, const IdLists& rhs);

// One step of the Z-growth: one visit of schema Ri within a pass.
struct GrowthStep {
  std::size_t pass = 0;                // 1 for the first pass over the schemas
  std::size_t schema = 0;              // position of Ri in the input
  std::vector<std::uint32_t> known;    // Z & Ri before the step, ascending
  std::vector<std::uint32_t> closure;  // closure of Z & Ri under all dependencies, ascending
  std::vector<std::uint32_t> gained;   // closure & Ri not yet in Z, ascending; may be empty
};

// The textbook Z-growth of one dependency X -> Y: Z starts as X, and passes
// over the schemas in input order add closure(Z & Ri) & Ri to Z until a pass
// adds nothing.
struct GrowthTrace {
  std::vector<std::uint32_t> start;    // X
  std::vector<GrowthStep> steps;       // the steps computed, in order
  std::size_t passes = 0;              // passes run, the last one adding nothing unless truncated
  std::vector<std::uint32_t> reached;  // Z at the end, ascending
  std::vector<std::uint32_t> missing;  // Y outside Z, ascending; empty when preserved
  bool truncated = false;              // stopped after `max_steps` steps, before Z was complete
};

// Traces the Z-growth of dependency `dependency` (below lhs.size()). A step is
// listed only when Z & Ri grew since Ri's previous step, since otherwise it
// cannot add anything; so the last pass lists only the schemas that changed
// and may list none. Stops after `max_steps` steps, setting `truncated`; then
// `reached` is the Z so far and `missing` is left empty.
GrowthTrace trace_growth(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                         const IdLists& rhs, std::size_t dependency, std::size_t max_steps);

#endif  // FDPRESERVE_EXPLANATION_H_
