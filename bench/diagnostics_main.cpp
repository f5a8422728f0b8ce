// fdpreserve_diagnostics INPUT [REPEATS]: times, in one process, what the
// tool does for a verdict (parse_input and preserves) and what the input
// diagnostics add on top (diagnose on the same parse); prints one line of
// medians in milliseconds, the diagnostics' share of the verdict's time and
// the number of findings.
#include <iostream>
#include <string_view>
#include <vector>

#include "bench_input.h"
#include "diagnostics.h"
#include "preservation.h"
#include "reader.h"

int main(int argc, char** argv) {
  BenchInput bench;
  if (const int status = read_bench_input(argc, argv, "fdpreserve_diagnostics", "INPUT [REPEATS]", bench)) {
    return status;
  }
  const int repeats = bench.repeats;
  const std::vector<char>& bytes = bench.bytes;
  const std::string_view text(bytes.data(), bytes.size());
  bool preserved = false;
  const double verdict_ms = median_ms(repeats, [&] {
    const ParsedInput input = parse_input(bytes);
    preserved = preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
  });
  const ParsedInput input = parse_input(bytes);
  Diagnostics diagnostics;
  const double diagnose_ms = median_ms(repeats, [&] { diagnostics = diagnose(text, input); });
  std::cout << "verdict_ms " << verdict_ms << " diagnose_ms " << diagnose_ms << " share "
            << diagnose_ms / verdict_ms << " findings " << diagnostics.findings.size() + diagnostics.omitted
            << " preserved " << preserved << '\n';
  return 0;
}
