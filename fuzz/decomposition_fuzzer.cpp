// Fuzz target for the three further answers: on every input, within small
// budgets, a repair must make the decomposition preserving by the reference
// test, complete projections must together give the closures of the
// Z-growth, the two-schema test must agree with the chase, the repaired
// input must read back to the same sets, and the text and JSON must be
// written without fault. The fuzz bytes are decoded into an input text over
// six names (decode_input.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/test_util.h"
#include "analysis.h"
#include "decode_input.h"
#include "decomposition_json.h"
#include "decomposition_text.h"
#include "reader.h"

namespace {

// The reference test grows roughly with the cube of the number of lines;
// this cap keeps every run in the milliseconds.
constexpr std::size_t kMaxInput = 128;

void check_repair(const ParsedInput& input, const Decomposition& r, const DependencyList& f, const Repair& repair) {
  if (repair.state == RepairState::kUnverified) std::abort();
  if (repair.state != RepairState::kRepaired) return;
  Decomposition repaired = r;
  for (const AddedSchema& a : repair.added) repaired.push_back(name_set(input, a.schema));
  if (!preserves_reference(repaired, f)) std::abort();
  std::ostringstream text;
  write_repaired_input(input, repair, text);
  Decomposition read_r;
  DependencyList read_f;
  parse_sets(text.str(), read_r, read_f);
  if (read_f.size() != f.size()) std::abort();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (read_f[i].bal != f[i].bal || read_f[i].jobb != f[i].jobb) std::abort();
  }
}

void check_projections(const ParsedInput& input, const Decomposition& r, const DependencyList& f,
                       const std::vector<SchemaProjection>& projections) {
  DependencyList union_of_covers;
  for (const SchemaProjection& p : projections) {
    if (p.state != ListState::kComplete) return;
    const DependencyList cover = as_dependencies(input, p.cover);
    union_of_covers.insert(union_of_covers.end(), cover.begin(), cover.end());
  }
  for (const fugg& d : f) {
    if (lezaras(union_of_covers, d.bal) != reference_reached(r, f, d.bal)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text = decode(data, size);
  const ParsedInput input = parse_text(text);
  Decomposition r;
  DependencyList f;
  to_name_sets(input, r, f);
  DecompositionOptions options;
  options.projection.work_per_schema = 20'000;
  options.projection.max_shown = 1'000;
  options.chase.work = 20'000;
  const DecompositionAnswers answers = answer_decomposition(input, options);
  check_repair(input, r, f, answers.repair);
  check_projections(input, r, f, answers.projections);
  const ChaseResult& join = answers.join;
  if (join.has_two_schema_test && join.state != JoinState::kTooLarge &&
      (join.two_schema_test.determines_first || join.two_schema_test.determines_second) !=
          (join.state == JoinState::kLossless)) {
    std::abort();
  }
  std::ostringstream out;
  write_decomposition_text(input, answers, Language::kHungarian, out, options);
  if (decomposition_json(input, answers).empty()) std::abort();
  return 0;
}
