// fdpreserve_unit_cost REPEATS INPUT...: what one work unit of each path of
// the engine costs in time, on each input already read and parsed: the
// accelerated path alone (no race) and the plain Z-growth alone, each run to
// its answer with its units counted. Prints one line per input: both paths'
// units and nanoseconds per unit, and the plain path's cost per unit over
// the accelerated path's, the rate at which EngineOptions::plain_unit_cost
// converts plain units into the engine's currency.
// An input that one run settles in under 20 ms is run again within each
// timed sample until the sample lasts that long.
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
    std::cerr << "usage: fdpreserve_unit_cost REPEATS INPUT...\n";
    return 2;
  }
  const int repeats = std::max(1, std::atoi(argv[1]));
  constexpr std::uint64_t kKey = 0x9e3779b97f4a7c15ULL;
  for (int i = 2; i < argc; ++i) {
    std::vector<char> bytes;
    if (const int status = read_bench_file("fdpreserve_unit_cost", argv[i], bytes)) return status;
    const ParsedInput input = parse_input(bytes);
    const std::size_t n = input.names.size();
    EngineOptions alone;
    alone.hash_key = kKey;
    alone.plain_path = false;  // the accelerated path only
    EngineWork accelerated;
    const double accelerated_ns =
        median_call_ns(repeats, [&] { preserves(n, input.schemas, input.lhs, input.rhs, alone, &accelerated); });
    PlainWork plain_work;
    const double plain_ns = median_call_ns(repeats, [&] {
      PlainTest plain(n, input.schemas, input.lhs, input.rhs, AfterLoss::kStop, kKey);
      plain.run(~std::uint64_t{0});
      plain_work = plain.work();
    });
    const double accelerated_per_unit = accelerated_ns / static_cast<double>(std::max<std::uint64_t>(1, accelerated.accelerated));
    const double plain_per_unit = plain_ns / static_cast<double>(std::max<std::uint64_t>(1, plain_work.total()));
    std::cout << argv[i] << " bytes " << bytes.size() << " accelerated_units " << accelerated.accelerated
              << " accelerated_ns_per_unit " << accelerated_per_unit << " plain_units " << plain_work.total()
              << " plain_ns_per_unit " << plain_per_unit << " rate " << plain_per_unit / accelerated_per_unit
              << std::endl;
  }
  return 0;
}
