// fdpreserve_work INPUT: the deterministic work of the engine on an input,
// and that of the plain Z-growth alone on the same input, both in the
// engine's currency (accelerated units; a plain unit counts as
// EngineOptions::plain_unit_cost of them), with the accelerated path's first
// limit, the engine's bound on that input (engine_work_bound of the plain
// work) and whether the plain path led the race; prints one line of
// key-value pairs. The plain growth stops at a limit past the engine's work
// (plain_finished 0 then).
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <vector>

#include "bench_input.h"
#include "plain_growth.h"
#include "preservation.h"
#include "reader.h"

int main(int argc, char** argv) {
  BenchInput bench;
  if (const int status = read_bench_input(argc, argv, "fdpreserve_work", "INPUT", bench)) return status;
  const std::vector<char>& bytes = bench.bytes;
  const std::size_t size = bytes.size();
  const ParsedInput input = parse_input(bytes);
  const std::size_t n = input.names.size();
  // A fixed key: the counts must not change from run to run.
  constexpr std::uint64_t kKey = 0x9e3779b97f4a7c15ULL;
  EngineOptions options;
  options.hash_key = kKey;
  EngineWork work;
  const bool preserved = preserves(n, input.schemas, input.lhs, input.rhs, options, &work);
  // The plain growth in the engine's currency: a plain unit counts as
  // plain_unit_cost accelerated ones.
  const std::uint64_t cost = work.plain_unit_cost;
  // Four times the engine's work: past it, the engine did under a quarter
  // of the plain growth's work, which is all the table needs to say.
  const std::uint64_t limit = std::max<std::uint64_t>(4 * work.total() / cost, 10000000);
  PlainTest plain(n, input.schemas, input.lhs, input.rhs, AfterLoss::kStop, kKey);
  const PlainStatus status = plain.run(limit);
  // The input's size in ids as the engine scales its allowances by it: every
  // id of every list, plus one per schema and per dependency.
  const std::uint64_t input_ids = input.schemas.ids.size() + input.lhs.ids.size() + input.rhs.ids.size() +
                                  input.schemas.size() + input.lhs.size();
  // The accelerated path's first limit: after the plain path's head start
  // when the plain path leads (small inputs), else the first allowance.
  const bool leads = plain_leads_race(options, input_ids);
  const std::uint64_t first_allowance =
      leads ? cost * (options.plain_head_start_per_id * input_ids + options.plain_head_start_fixed)
            : options.grant_per_id * input_ids + options.grant_fixed;
  std::cout << "bytes " << size << " input_ids " << input_ids << " first_allowance " << first_allowance
            << " preserved " << preserved << " engine " << work.total() << " accelerated " << work.accelerated
            << " plain_in_engine " << cost * work.plain.total() << " rounds " << work.rounds << " winner "
            << (work.winner == Winner::kPlain ? "plain" : "accelerated") << " plain_withdrew " << work.plain_withdrew
            << " plain_alone "
            << cost * plain.work().total() << " plain_finished " << (status != PlainStatus::kPaused) << " bound "
            << engine_work_bound(options, input_ids, plain.work().total()) << " leads " << leads << "\n";
  return 0;
}
