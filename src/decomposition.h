// The three further answers about one decomposition, computed together:
// what each schema enforces, a repair when dependencies are lost, and
// whether the join is lossless; each within its own budgets.
#ifndef FDPRESERVE_DECOMPOSITION_H_
#define FDPRESERVE_DECOMPOSITION_H_

#include <cstddef>
#include <vector>

#include "lossless_join.h"
#include "preservation.h"
#include "projection.h"
#include "reader.h"
#include "repair.h"

// The budgets of the three answers.
struct DecompositionOptions {
  ProjectionOptions projection;
  RepairOptions repair;
  ChaseOptions chase;
  // The plain text writes the repaired input out only for inputs of at most
  // this many lines; past it, it says where the added schemas go.
  std::size_t max_text_input_lines = 200;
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

// Same, with `lost`: what lost_dependencies gives for `input`, for a caller
// that has it already (as the page does once it listed the lost ones).
DecompositionAnswers answer_decomposition(const ParsedInput& input, const std::vector<LostDependency>& lost,
                                          const DecompositionOptions& options = DecompositionOptions{});

#endif  // FDPRESERVE_DECOMPOSITION_H_
