// The repair of a decomposition that loses dependencies.
//
// Method. The engine lists the lost dependencies X -> Y with the set Z that
// X reaches through the projections; only the attributes A of Y outside Z
// need help. For each, X is reduced to X' (each attribute dropped, in id
// order, when A stays in closure_F of the rest), which gives the canonical
// cover of what is lost: X' -> A with X' minimal. A schema X' u {A} holds
// X' -> A in its projection, so adding, per distinct X', the schema X' u
// {all its A} makes every lost dependency follow again. Then each candidate
// in turn is dropped when the engine says the others still preserve F;
// since fewer schemas never preserve more, a candidate kept once stays
// needed, so the result is irredundant (not always the fewest schemas:
// finding those is hard in general). The final set is always one that the
// engine found preserving.
//
// Cost: one engine run for the lost list (unless the caller has it), |X|
// closures under F per missing attribute (within the work budget), and at
// most c engine runs for c candidates, each on the input and the added
// schemas (c times the input's size is budgeted).
#include "repair.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "closure_index.h"
#include "preservation.h"

namespace {

using Id = std::uint32_t;
using IdVector = std::vector<Id>;

// Returns `x` with attributes dropped, in order, while `target` stays in
// the closure under F of what is left.
IdVector reduce_left_side(ClosureIndex& f, IdVector x, Id target) {
  IdVector rest;
  for (std::size_t k = 0; k < x.size();) {
    rest.assign(x.begin(), x.end());
    rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(k));
    f.close(rest);
    if (f.in_closure(target)) {
      x = std::move(rest);
    } else {
      ++k;
    }
  }
  return x;
}

// Returns `schemas` followed by the candidates whose `kept` flag is set.
IdLists with_added(const IdLists& schemas, const std::vector<AddedSchema>& candidates, const std::vector<char>& kept) {
  IdLists all = schemas;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (!kept[c]) continue;
    all.ids.insert(all.ids.end(), candidates[c].schema.begin(), candidates[c].schema.end());
    all.starts.push_back(static_cast<Id>(all.ids.size()));
  }
  return all;
}

// Writes the names of the ids [begin, end), ", " between them. A set of the
// empty name alone is written "," so that it does not read back as the
// empty set.
void write_names(const ParsedInput& input, const Id* begin, const Id* end, std::ostream& out) {
  if (end - begin == 1 && input.names[*begin].empty()) {
    out << ',';
    return;
  }
  for (const Id* a = begin; a != end; ++a) {
    if (a != begin) out << ", ";
    out << input.names[*a];
  }
}

}  // namespace

Repair repair_decomposition(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                            const IdLists& rhs, const RepairOptions& options) {
  return repair_decomposition(attribute_count, schemas, lhs, rhs,
                              lost_dependencies(attribute_count, schemas, lhs, rhs), options);
}

Repair repair_decomposition(std::size_t attribute_count, const IdLists& schemas, const IdLists& lhs,
                            const IdLists& rhs, const std::vector<LostDependency>& lost,
                            const RepairOptions& options) {
  Repair repair;
  repair.lost = lost.size();
  if (lost.empty()) return repair;
  if (lost.size() > options.max_lost) {
    repair.state = RepairState::kTooLarge;
    return repair;
  }

  // The canonical cover of the lost part, as (X', A) pairs.
  ClosureIndex f(attribute_count, lhs, rhs);
  std::vector<std::pair<IdVector, Id>> needed;
  for (const LostDependency& l : lost) {
    for (Id a : missing_of(*l.reached_part, lhs, rhs, l.index)) {
      needed.emplace_back(reduce_left_side(f, IdVector(lhs.begin(l.index), lhs.end(l.index)), a), a);
      if (f.work() > options.work) {
        repair.state = RepairState::kTooLarge;
        return repair;
      }
    }
  }
  std::sort(needed.begin(), needed.end());
  needed.erase(std::unique(needed.begin(), needed.end()), needed.end());

  std::vector<AddedSchema> candidates;
  for (const auto& [x, a] : needed) {
    if (candidates.empty() || candidates.back().lhs != x) candidates.push_back(AddedSchema{{}, x, {}});
    candidates.back().rhs.push_back(a);
  }
  std::uint64_t input_ids = schemas.ids.size() + lhs.ids.size() + rhs.ids.size();
  for (AddedSchema& c : candidates) {
    std::set_union(c.lhs.begin(), c.lhs.end(), c.rhs.begin(), c.rhs.end(), std::back_inserter(c.schema));
    input_ids += c.schema.size();
  }
  if (candidates.size() > options.max_candidates ||
      std::uint64_t{candidates.size()} * input_ids > options.minimise_work) {
    repair.state = RepairState::kTooLarge;
    return repair;
  }

  // A failed drop leaves the set as it was, so the set of the last drop that
  // succeeded is the final one, already verified; only when none succeeds
  // is the final set (all candidates) checked on its own. Dropping the only
  // candidate left gives back the input, known to lose a dependency.
  std::vector<char> kept(candidates.size(), 1);
  std::size_t kept_count = candidates.size();
  bool verified = false;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (kept_count == 1) break;
    kept[c] = 0;
    if (preserves(attribute_count, with_added(schemas, candidates, kept), lhs, rhs)) {
      --kept_count;
      verified = true;
    } else {
      kept[c] = 1;
    }
  }
  if (!verified && !preserves(attribute_count, with_added(schemas, candidates, kept), lhs, rhs)) {
    repair.state = RepairState::kUnverified;
    return repair;
  }
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    if (kept[c]) repair.added.push_back(std::move(candidates[c]));
  }
  repair.state = RepairState::kRepaired;
  return repair;
}

void write_repaired_input(const ParsedInput& input, const Repair& repair, std::ostream& out) {
  constexpr const char* kEnd = "\r\n";
  for (std::size_t j = 0; j < input.schemas.size(); ++j) {
    if (input.schemas.length(j) == 0) continue;
    write_names(input, input.schemas.begin(j), input.schemas.end(j), out);
    out << kEnd;
  }
  for (const AddedSchema& added : repair.added) {
    write_names(input, added.schema.data(), added.schema.data() + added.schema.size(), out);
    out << kEnd;
  }
  out << kEnd;
  for (std::size_t i = 0; i < input.lhs.size(); ++i) {
    write_names(input, input.lhs.begin(i), input.lhs.end(i), out);
    out << " -> ";
    write_names(input, input.rhs.begin(i), input.rhs.end(i), out);
    out << kEnd;
  }
}
