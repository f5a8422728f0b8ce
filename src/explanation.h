// Why a decomposition is not dependency-preserving: every lost dependency with
// the set Z its left side reaches through the projections, and the textbook
// Z-growth of any one dependency, step by step.
#ifndef FDPRESERVE_EXPLANATION_H_
#define FDPRESERVE_EXPLANATION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "attribute_set.h"
#include "plain_growth.h"

// One dependency that the decomposition does not preserve. Its Z, the
// closure of its left side under the projections, is that left side with
// `reached_part`, shared by the lost lines of one growth: reached_of in
// plain_growth.h builds it.
struct LostExplanation {
  std::size_t index;                                                // position of the dependency in the input
  std::shared_ptr<const std::vector<std::uint32_t>> reached_part;  // ascending ids
  std::vector<std::uint32_t> missing;                               // right-side ids outside Z, ascending; never empty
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


// How a row of a dependency's growth table came about.
enum class GrowthRowKind {
  kStep,       // Ri was visited: (Z & Ri)+ was computed
  kEmptyMeet,  // Ri skipped, and any schemas after it folded into the row: Z & Ri is empty
  kUnchanged,  // Ri skipped, likewise: Z & Ri has not changed since the end of Ri's last step
};

// One row of the growth table: one step, or a run of consecutive schemas of
// one pass that cannot add anything, folded with the reason.
struct GrowthRow {
  GrowthRowKind kind = GrowthRowKind::kStep;
  std::size_t pass = 0;                          // 1 for the first pass
  std::size_t first_schema = 0;                  // position of the first Ri of the row in the input
  std::size_t last_schema = 0;                   // position of its last Ri; first_schema for a step
  std::size_t step = 0;                          // 1-based number of the step; 0 for a folded row
  std::vector<std::uint32_t> known;              // Z & Ri before the step, ascending
  std::vector<std::uint32_t> closure_in_schema;  // (Z & Ri)+ & Ri, ascending
  std::vector<std::uint32_t> closure_outside;    // (Z & Ri)+ outside Ri, ascending: never gained
  std::vector<std::uint32_t> gained;             // (Z & Ri)+ & Ri not yet in Z, ascending; may be empty
};

inline constexpr std::size_t kNoSchema = ~std::size_t{0};
inline constexpr std::size_t kInStart = ~std::size_t{0};         // gained_by: the attribute is in X
inline constexpr std::size_t kNotGained = ~std::size_t{0} - 1;  // gained_by: not reached, or not within the rows

// Why a dependency X -> Y is preserved or lost: the schema that embeds it, if
// any, and the textbook Z-growth as a table of every pass, each schema in
// each pass either a step or part of a folded row.
struct DependencyExplanation {
  std::size_t index = 0;                   // position of the dependency in the input
  bool preserved = false;                  // Y lies inside Z (always so when embedded)
  std::size_t embedding_schema = kNoSchema;  // first Ri holding X and Y, or kNoSchema
  std::vector<std::uint32_t> start;        // X
  std::vector<GrowthRow> rows;             // the growth table, pass by pass, schemas in input order
  std::size_t passes = 0;                  // passes shown; the last one adds nothing unless truncated
  std::vector<std::uint32_t> reached;      // Z at the end of the rows, ascending
  std::vector<std::uint32_t> missing;      // Y outside Z, ascending; empty when preserved or truncated
  std::vector<std::size_t> gained_by;      // per attribute of Y (ascending ids): its row, kInStart or kNotGained
  bool truncated = false;                  // stopped at `max_rows` rows before the growth ended
};

// Explains dependency `dependency` (below lhs.size()) of the input: finds the
// first schema embedding it and lays out its Z-growth as rows, at most
// `max_rows` of them (then `truncated` is set, `reached` is Z so far and
// `preserved` whether Y already lies inside it). With no schemas the table
// has no rows and Z is X. Cost: the growth's (see trace_growth) plus
// O(input size + passes x schemas) for the folded rows.
DependencyExplanation explain_dependency(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                                         const IdLists& rhs, std::size_t dependency, std::size_t max_rows);

#endif  // FDPRESERVE_EXPLANATION_H_
