// fdpreserve_explain INPUT [REPEATS]: times, in one process, the verdict
// (preserves), the full list of lost dependencies (explain_lost) and the
// Z-growth trace of the first lost dependency, on an input already read and
// parsed; prints one line of medians in milliseconds.
#include <iostream>
#include <vector>

#include "bench_input.h"
#include "explanation.h"
#include "preservation.h"
#include "reader.h"

int main(int argc, char** argv) {
  BenchInput bench;
  if (const int status = read_bench_input(argc, argv, "fdpreserve_explain", "INPUT [REPEATS]", bench)) return status;
  const int repeats = bench.repeats;
  const ParsedInput input = parse_input(bench.bytes);
  const std::size_t n = input.names.size();
  bool preserved = false;
  const double verdict = median_ms(repeats, [&] { preserved = preserves(n, input.schemas, input.lhs, input.rhs); });
  std::vector<LostExplanation> lost;
  const double explain = median_ms(repeats, [&] { lost = explain_lost(n, input.schemas, input.lhs, input.rhs); });
  double trace_ms = 0;
  std::size_t steps = 0;
  if (!lost.empty()) {
    trace_ms = median_ms(repeats, [&] {
      steps = trace_growth(n, input.schemas, input.lhs, input.rhs, lost.front().index, 500).steps.size();
    });
  }
  std::cout << "dependencies " << input.lhs.size() << " preserved " << preserved << " lost " << lost.size()
            << " verdict_ms " << verdict << " explain_ms " << explain << " trace_ms " << trace_ms << " trace_steps "
            << steps << "\n";
  return 0;
}
