// fdpreserve_versus_plain REPEATS INPUT...: times, in one process, the
// engine's verdict (preserves) against the plain Z-growth alone
// (plain_growth.h: per distinct left side, one resumable closure per
// schema) run to its answer, on each input already read and parsed. Prints
// one line per input: bytes, both medians in microseconds, and their ratio
// (the engine's part first).
// An input that one run settles in under 20 ms is run again within each
// timed sample until the sample lasts that long, so that small inputs, where
// the race pays its set-up, are timed too.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bench_input.h"
#include "plain_growth.h"
#include "preservation.h"
#include "reader.h"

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
        1e-3 * median_call_ns(repeats, [&] { engine_verdict = preserves(n, input.schemas, input.lhs, input.rhs); });
    // Printed first, so that a run stopped while the plain growth is still
    // working (it can take minutes where the engine takes milliseconds)
    // still tells the engine's time.
    std::cout << argv[i] << " bytes " << bytes.size() << " engine_us " << engine_us << std::flush;
    const double plain_us = 1e-3 * median_call_ns(repeats, [&] {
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
