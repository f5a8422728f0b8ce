// fdpreserve_explain INPUT [REPEATS]: times, in one process, the verdict
// (preserves), the full list of lost dependencies (explain_lost) and the
// Z-growth trace of the first lost dependency, on an input already read and
// parsed; prints one line of medians in milliseconds.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "explanation.h"
#include "preservation.h"
#include "reader.h"

namespace {

template <typename Work>
double median_ms(int repeats, Work work) {
  std::vector<double> times;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: fdpreserve_explain INPUT [REPEATS]\n";
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "fdpreserve_explain: " << argv[1] << ": cannot open file\n";
    return 1;
  }
  const ParsedInput input = parse_input(std::vector<char>(std::istreambuf_iterator<char>(in), {}));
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
