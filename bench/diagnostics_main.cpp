// fdpreserve_diagnostics INPUT [REPEATS]: times, in one process, what the
// tool does for a verdict (parse_input and preserves) and what the input
// diagnostics add on top (diagnose on the same parse); prints one line of
// medians in milliseconds, the diagnostics' share of the verdict's time and
// the number of findings.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

#include "diagnostics.h"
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
    std::cerr << "usage: fdpreserve_diagnostics INPUT [REPEATS]\n";
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "fdpreserve_diagnostics: " << argv[1] << ": cannot read\n";
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
