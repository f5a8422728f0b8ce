// What each schema enforces on its own: a minimal cover of the projection of
// the dependencies onto each schema, found within a work budget.
#ifndef FDPRESERVE_PROJECTION_H_
#define FDPRESERVE_PROJECTION_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"

// How far a list could be computed within its budgets.
enum class ListState {
  kComplete,   // the whole list
  kTruncated,  // complete, but longer than the number shown: only the first ones are kept
  kTooLarge,   // the work budget ran out before the list was known; nothing is kept
};

// Budgets of the projections; tests set them tiny. A work unit is one
// attribute joined to a closure or one index entry read, so the units
// follow the running time and are the same on every machine.
struct ProjectionOptions {
  std::uint64_t work_per_schema = 4'000'000;  // units one schema may use
  std::uint64_t work_total = 100'000'000;     // units all schemas together may use
  std::size_t max_shown = 200;                // dependencies kept per schema
  // Ids of closures kept for reuse by later schemas (4 bytes each, plus the
  // hash table's share); past it closures are recomputed.
  std::size_t kept_closure_ids = 2'000'000;
};

// One dependency lhs -> rhs of a cover, ids ascending.
struct CoverDependency {
  std::vector<std::uint32_t> lhs;
  std::vector<std::uint32_t> rhs;  // never empty
};

// The projection of F onto one schema.
struct SchemaProjection {
  ListState state = ListState::kComplete;
  // A minimal cover: every left side minimal (no proper subset implies the
  // right side under F), no dependency implied by the others, right sides
  // of one left side merged. Sorted by left-side size, then by left side.
  // Empty when nothing nontrivial holds, and when the state is kTooLarge.
  std::vector<CoverDependency> cover;
  std::size_t total = 0;     // dependencies of the whole cover (> cover.size() when truncated)
  std::uint64_t work = 0;    // units used
};

// Returns, for each schema of `schemas` in order, a minimal cover of the
// projection of F = {lhs[i] -> rhs[i]} onto it. Ids are below
// `attribute_count`. No schemas give an empty list; a schema onto which
// nothing nontrivial projects gets an empty complete cover.
// Cost: one closure under F (linear in the part of F it touches) per free
// set of the schema, up to 2^w for width w, plus one closure under the
// found dependencies per found dependency; the work budgets bound it all.
// Memory: the free sets of two sizes at a time and the kept closures
// (options.kept_closure_ids). projection.cpp explains the method.
std::vector<SchemaProjection> project_onto_schemas(std::size_t attribute_count, const IdLists& schemas,
                                                   const IdLists& lhs, const IdLists& rhs,
                                                   const ProjectionOptions& options = ProjectionOptions{});

#endif  // FDPRESERVE_PROJECTION_H_
