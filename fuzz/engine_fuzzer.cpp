// Differential fuzz target: the engine (preserves and lost_dependencies),
// with its default options and with tiny ones, must give exactly the answer
// of the plain Z-growth (plain_growth.h), which the unit tests check against
// the reference; one in 64 inputs of at most 32 bytes is also checked
// against the reference itself, which costs more than everything else
// together on every small input. The plain oracle is linear per left side, so
// inputs may be long and the target runs thousands of inputs a second.
//
// A first byte of 0xf8 or more selects a structured input instead: one of
// the hard shapes of tests/hard_shapes.h (cycles entered from many places,
// pair cycles, hubs, hot pairs, shuffled grids, few attributes), drawn from a
// generator seeded with the remaining bytes.
//
// Otherwise the fuzz bytes are decoded into an input text over six names
// (decode_input.h). The second byte picks the option set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../tests/hard_shapes.h"
#include "../tests/test_util.h"
#include "analysis.h"
#include "decode_input.h"
#include "keyed_hash.h"
#include "plain_growth.h"
#include "preservation.h"
#include "reader.h"

namespace {

constexpr std::size_t kMaxInput = 4096;
constexpr std::size_t kReferenceInput = 32;
constexpr std::uint32_t kReferenceOneIn = 64;
constexpr std::uint8_t kStructured = 0xf8;

std::string structured(const std::uint8_t* data, std::size_t size) {
  std::seed_seq seed(data + 1, data + size);
  std::mt19937 rng(seed);
  return hard_shape_input(rng, (data[0] - kStructured) % kHardShapes);
}

// Tiny thresholds and a tiny grant: every budget-exhausted branch and the
// race's later rounds run.
EngineOptions tiny_options(std::uint8_t pick) {
  EngineOptions options;
  options.hash_key = 1;
  if (pick % 2 == 1) {
    options.grant_per_id = 0;
    options.grant_fixed = pick % 7;
    options.large_plain_divisor = pick % 5;
    options.plain_unit_cost = 1 + (pick >> 3) % 8;
    options.plain_head_start_per_id = pick % 3;
    // Now and then the plain path withdraws at its first tables.
    if (pick % 11 == 0) {
      options.plain_table_ids_per_slot = 0;
      options.plain_table_slots_fixed = std::uint64_t{64} * (pick % 3);
    }
  }
  if ((pick >> 1) % 2 == 1) {
    options.word_budget_per_id = 0;
    options.word_budget_fixed = pick % 5;
    options.narrow_schema = 2;
    options.few_schemas = pick % 3;
    options.pair_scan_limit = pick % 2;
    options.remember_test_after = pick % 4;
    options.edge_fanout = pick % 3;
    options.group_fanout = pick % 3;
    options.learn_budget_per_id = 0;
    options.memo_budget_per_id = 0;
    options.budget_fixed = pick % 9;
    options.sink_scan_ratio = pick % 2;
    options.wide_schema_ratio = pick % 3;
    options.c_first_slice = pick % 3;
    options.waypoint_closure = 1 + pick % 3;
    options.fixpoint_credit = pick % 3;
    options.stored_allowance = pick % 2;
    options.components_after = pick % 2;
    options.watch_position_limit = 2 + pick % 2;
  }
  options.word_closures = (pick >> 2) % 4 != 0;
  return options;
}

// Whether the reference also checks this input. Drawn from a hash of every
// byte, not from bits of the last one: mutations write 0xff far more often
// than one time in 256. With a test of three bits, 0xff ended 117 of the 415
// short inputs kept in a minute's corpus, and the reference took almost half
// of the target's time.
bool checked_by_reference(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > kReferenceInput) return false;
  return keyed_hash_bytes(0, 0, reinterpret_cast<const char*>(data), size) % kReferenceOneIn == 0;
}

bool same_lost(const IdLists& lhs, const std::vector<LostDependency>& a, const std::vector<LostDependency>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index != b[i].index ||
        reached_of(*a[i].reached_part, lhs, a[i].index) != reached_of(*b[i].reached_part, lhs, b[i].index)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text = size > 0 && data[0] >= kStructured ? structured(data, size) : decode(data, size);
  const ParsedInput input = parse_text(text);
  const std::size_t n = input.names.size();
  const std::vector<LostDependency> expected = plain_lost_dependencies(n, input.schemas, input.lhs, input.rhs);
  // One option set per input, chosen by the last byte, which mutations
  // flip as readily as any other: each engine run allocates its scratch
  // afresh, which under the sanitizers costs more than the run itself.
  const bool tiny = size > 0 && (data[size - 1] & 1u) != 0;
  EngineOptions options = tiny ? tiny_options(size > 1 ? data[1] : 0) : EngineOptions{};
  // The plain path's head start answers most small inputs by itself; the
  // next bit turns it off, so that the accelerated path answers them too.
  if (size > 0 && (data[size - 1] & 2u) != 0) options.plain_head_start_per_id = 0;
  if (preserves(n, input.schemas, input.lhs, input.rhs, options) != expected.empty()) std::abort();
  if (!same_lost(input.lhs, lost_dependencies(n, input.schemas, input.lhs, input.rhs, options), expected)) std::abort();
  if (checked_by_reference(data, size)) {
    Decomposition r;
    DependencyList f;
    to_name_sets(input, r, f);
    if (preserves_reference(r, f) != expected.empty()) std::abort();
  }
  return 0;
}
