// Differential fuzz target for the explanations: the lost list (explain_lost)
// and the traced Z-growth (trace_growth) of every dependency must match a
// Z-growth built from the reference set algebra, dependency by dependency.
//
// The fuzz bytes are decoded as in engine_fuzzer (decode_input.h), so
// schemas and dependencies overlap often and both verdicts are common.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/test_util.h"
#include "analysis.h"
#include "decode_input.h"
#include "explanation.h"
#include "reader.h"

namespace {

// The reference closures grow roughly with the cube of the number of lines;
// this cap keeps every run in the milliseconds.
constexpr std::size_t kMaxInput = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text = decode(data, size);
  const ParsedInput input = parse_text(text);
  const std::size_t n = input.names.size();
  const std::vector<LostExplanation> lost = explain_lost(n, input.schemas, input.lhs, input.rhs);
  Decomposition r;
  DependencyList f;
  to_name_sets(input, r, f);
  std::size_t next_lost = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const AttributeSet z = reference_reached(r, f, f[i].bal);
    const AttributeSet missing = set_minus(f[i].jobb, z);
    if (!missing.empty()) {
      if (next_lost == lost.size()) std::abort();
      const LostExplanation& l = lost[next_lost++];
      if (l.index != i || name_set(input, reached_of(*l.reached_part, input.lhs, l.index)) != z ||
          name_set(input, l.missing) != missing) {
        std::abort();
      }
    }
    const GrowthTrace trace = trace_growth(n, input.schemas, input.lhs, input.rhs, i, 1000);
    if (trace.truncated || name_set(input, trace.reached) != z || name_set(input, trace.missing) != missing) {
      std::abort();
    }
  }
  if (next_lost != lost.size()) std::abort();
  return 0;
}
