// A repair of a decomposition that loses dependencies: schemas to add so
// that every dependency is preserved, none of them superfluous, and the
// repaired decomposition as an input text for the tool.
#ifndef FDPRESERVE_REPAIR_H_
#define FDPRESERVE_REPAIR_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "attribute_set.h"
#include "preservation.h"
#include "reader.h"

// Budgets of the repair; tests set them tiny. Work units are those of the
// closures (one per attribute joined or index entry read).
struct RepairOptions {
  std::uint64_t work = 20'000'000;  // units for reducing the left sides of the lost dependencies
  // Each candidate schema costs a run of the preservation engine on the
  // whole input when the set is made irredundant: at most this many
  // candidates times ids of the input (schemas, both sides of F, candidates).
  std::uint64_t minimise_work = 5'000'000;
  std::size_t max_candidates = 1'000;  // candidate schemas at most, whatever the input's size
  std::size_t max_lost = 2'000;  // lost dependencies at most
};

// How the repair ended.
enum class RepairState {
  kNotNeeded,    // every dependency is preserved: nothing to add
  kRepaired,     // `added` makes the decomposition preserving, verified by the engine
  kTooLarge,     // a budget ran out; nothing is proposed
  kUnverified,   // the engine found the repaired decomposition still not preserving: a fault, never expected
};

// One schema to add: lhs u rhs, which makes lhs -> rhs (a dependency of
// the canonical cover of the lost ones) hold inside it.
struct AddedSchema {
  std::vector<std::uint32_t> schema;  // ascending ids
  std::vector<std::uint32_t> lhs;     // ascending ids, possibly empty
  std::vector<std::uint32_t> rhs;     // ascending ids, never empty
};

// The proposed repair.
struct Repair {
  RepairState state = RepairState::kNotNeeded;
  std::size_t lost = 0;            // dependencies of the input that are lost
  std::vector<AddedSchema> added;  // in order of their left sides; empty unless kRepaired
};

// Returns a repair of `schemas` under F = {lhs[i] -> rhs[i]} (see repair.cpp
// for the method and its cost): for every lost X -> Y and each attribute A
// of Y the projections miss, a left-reduced X' <= X with A in closure_F(X');
// one candidate schema X' u {A, ...} per distinct X'; then each candidate is
// dropped in turn when the rest still preserve F. Ids are below
// `attribute_count`. kNotNeeded when nothing is lost (so with no
// dependencies).
// Cost: the engine's lost list, |X| closures under F per missing attribute
// (options.work), and at most c engine runs for c candidates
// (options.minimise_work bounds c times the input's size).
Repair repair_decomposition(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                            const IdLists& rhs, const RepairOptions& options = RepairOptions{});

// Same, from `lost`: what lost_dependencies gives for this input, for a
// caller that has it already (the engine's run for it can take seconds on
// inputs of millions of lines).
Repair repair_decomposition(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                            const IdLists& rhs, const std::vector<LostDependency>& lost,
                            const RepairOptions& options = RepairOptions{});

// Writes `input` with the schemas of `repair` added as an input text that
// the tool reads back to the same sets: the schemas (the input's, then the
// added ones), an empty line, the dependencies; ", " between names, " -> "
// between sides, CR LF line ends as
// in the tool's output (so a name ending in CR survives). A schema with no names is left out, since
// its line would end the schema section; it constrains nothing. Writes the
// input's own sets when nothing is added.
void write_repaired_input(const ParsedInput& input, const Repair& repair, std::ostream& out);

#endif  // FDPRESERVE_REPAIR_H_
