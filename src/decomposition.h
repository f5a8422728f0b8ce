// The three further answers about one decomposition, computed together:
// what each schema enforces, a repair when dependencies are lost, and
// whether the join is lossless; each within its own budgets.
#ifndef FDPRESERVE_DECOMPOSITION_H_
#define FDPRESERVE_DECOMPOSITION_H_

#include <vector>

#include "lossless_join.h"
#include "projection.h"
#include "reader.h"
#include "repair.h"

// The budgets of the three answers.
struct DecompositionOptions {
  ProjectionOptions projection;
  RepairOptions repair;
  ChaseOptions chase;
};

// The three answers for one input.
struct DecompositionAnswers {
  std::vector<SchemaProjection> projections;  // one per schema, in input order
  Repair repair;
  ChaseResult join;
};

// Computes the projections, the repair and the lossless-join test of
// `input` within the budgets of `options`. An input without lines gives
// no projections, no repair and a lossy join (no schemas to join).
DecompositionAnswers answer_decomposition(const ParsedInput& input,
                                          const DecompositionOptions& options = DecompositionOptions{});

#endif  // FDPRESERVE_DECOMPOSITION_H_
