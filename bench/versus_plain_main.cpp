// fdpreserve_versus_plain REPEATS INPUT...: times, in one process, the
// engine's verdict (preserves) against the plain Z-growth alone
// (plain_growth.h: per distinct left side, one resumable closure per
// schema) run to its answer, on each input already read and parsed. Prints
// one line per input: bytes, both medians in microseconds, and their ratio
// (the engine's part first).
// An input that one run settles in under 20 ms is run again within each
// timed sample until the sample lasts that long, so that small inputs, where
// the race pays its set-up, are timed too.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench_input.h"
#include "plain_growth.h"
#include "preservation.h"
#include "reader.h"

namespace {

// Returns the median over `repeats` samples of the time of one call of
// `work`, in microseconds; each sample repeats `work` until it lasts 20 ms.
template <typename Work>
double median_us(int repeats, Work work) {
  int calls = 1;
  for (;;) {
    const auto start = std::chrono::steady_clock::now();
    for (int c = 0; c < calls; ++c) work();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms >= 20 || calls >= (1 << 20)) break;
    calls *= 2;
  }
  return 1000 * median_ms(repeats, [&] {
           for (int c = 0; c < calls; ++c) work();
         }) / calls;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: fdpreserve_versus_plain REPEATS INPUT...\n";
    return 2;
  }
  const int repeats = std::max(1, std::atoi(argv[1]));
  for (int i = 2; i < argc; ++i) {
    std::vector<char> bytes;
    if (const int status = read_bench_file("fdpreserve_versus_plain", argv[i], bytes)) return status;
    const ParsedInput input = parse_input(bytes);
    const std::size_t n = input.names.size();
    bool engine_verdict = false;
    bool plain_verdict = false;
    const double engine_us =
        median_us(repeats, [&] { engine_verdict = preserves(n, input.schemas, input.lhs, input.rhs); });
    // Printed first, so that a run stopped while the plain growth is still
    // working (it can take minutes where the engine takes milliseconds)
    // still tells the engine's time.
    std::cout << argv[i] << " bytes " << bytes.size() << " engine_us " << engine_us << std::flush;
    const double plain_us = median_us(repeats, [&] {
      PlainTest plain(n, input.schemas, input.lhs, input.rhs, AfterLoss::kStop, 0x9e3779b97f4a7c15ULL);
      plain_verdict = plain.run(~std::uint64_t{0}) == PlainStatus::kPreserved;
    });
    if (engine_verdict != plain_verdict) {
      std::cerr << "fdpreserve_versus_plain: " << argv[i] << ": the verdicts differ\n";
      return 1;
    }
    std::cout << " plain_us " << plain_us << " ratio " << engine_us / plain_us << "\n";
  }
  return 0;
}
