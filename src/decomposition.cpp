// The three further answers about a decomposition, computed in turn.
#include "decomposition.h"

#include "preservation.h"

DecompositionAnswers answer_decomposition(const ParsedInput& input, const DecompositionOptions& options) {
  return answer_decomposition(
      input, lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs), options);
}

DecompositionAnswers answer_decomposition(const ParsedInput& input, const std::vector<LostDependency>& lost,
                                          const DecompositionOptions& options) {
  DecompositionAnswers answers;
  const std::size_t n = input.names.size();
  // Only the repair reads `lost`. The projections and the chase work from the input alone, and no
  // call uses the result of another, so a budget that runs out in one leaves the other two answers
  // as they are.
  answers.projections = project_onto_schemas(n, input.schemas, input.lhs, input.rhs, options.projection);
  answers.repair = repair_decomposition(n, input.schemas, input.lhs, input.rhs, lost, options.repair);
  answers.join = chase_join(n, input.schemas, input.lhs, input.rhs, options.chase);
  return answers;
}
