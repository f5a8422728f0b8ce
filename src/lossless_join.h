// Whether the natural join of the schemas gives back the relation: the chase
// on the tableau, with its steps kept for small inputs, and for two schemas
// the textbook test R1 & R2 -> R1 or R1 & R2 -> R2.
#ifndef FDPRESERVE_LOSSLESS_JOIN_H_
#define FDPRESERVE_LOSSLESS_JOIN_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "attribute_set.h"

// Budgets of the chase; tests set them tiny.
struct ChaseOptions {
  std::size_t max_cells = 4'000'000;      // rows x columns of a tableau that is chased at all
  std::uint64_t work = 100'000'000;       // units: one per cell read or merged
  std::size_t max_shown_cells = 400;      // steps are recorded only for tableaux this small
  std::size_t max_shown_steps = 60;       // steps recorded at most
};

// The chase's verdict.
enum class JoinState {
  kLossless,  // some row became the row of the whole relation
  kLossy,     // the chase ended without such a row
  kTooLarge,  // a budget ran out first (never with two schemas: their test decides); no tableau kept
};

// A tableau: one row per schema, one column per attribute. Cell (r, c) is
// cells[r * columns + c]: 0 for the distinguished symbol a of the column,
// else 1 + the row whose own b symbol it now holds.
struct Tableau {
  std::size_t rows = 0;
  std::size_t columns = 0;
  std::vector<std::uint32_t> cells;
};

// One step of the chase: dependency `dependency` applied, equating symbols
// of rows that agree on its left side, and the tableau after it.
struct ChaseStep {
  std::size_t dependency = 0;  // position in the input
  Tableau after;
};

// The textbook test for two schemas: with I = R1 & R2, the join is
// lossless exactly when closure_F(I) holds R1 or R2.
struct TwoSchemaTest {
  std::vector<std::uint32_t> intersection;  // I, ascending
  std::vector<std::uint32_t> closure;       // closure_F(I), ascending
  bool determines_first = false;            // I -> R1
  bool determines_second = false;           // I -> R2
};

// Everything the lossless-join test found.
struct ChaseResult {
  JoinState state = JoinState::kLossy;
  // The columns are the attributes 0..attribute_count-1. A row is the whole
  // relation's when it holds a in every column of an attribute of some
  // schema (the join yields only those attributes).
  std::size_t full_row = 0;       // a row of the whole relation, when kLossless
  Tableau initial;                // rows empty unless the tableau is small enough to show
  std::vector<ChaseStep> steps;   // steps that changed the tableau, in order, when shown
  bool steps_truncated = false;   // more steps ran than were recorded
  std::uint64_t work = 0;         // units used
  bool has_two_schema_test = false;  // exactly two schemas
  TwoSchemaTest two_schema_test;
};

// Decides by the chase whether the natural join of `schemas` is lossless
// under F = {lhs[i] -> rhs[i]}. Ids are below `attribute_count`. No schemas
// give kLossy, since no join is formed; one schema is lossless at once.
// Cost: memory of k x n cells for k schemas and n attributes (bounded by
// options.max_cells, plus a copy per recorded step on small tableaux); time
// O(k x ||F||) expected for the first pass over F, later passes only for
// dependencies whose left side changed, at most k x n + 1 passes; bounded
// by options.work. lossless_join.cpp explains the method.
ChaseResult chase_join(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs, const IdLists& rhs,
                       const ChaseOptions& options = ChaseOptions{});

#endif  // FDPRESERVE_LOSSLESS_JOIN_H_
