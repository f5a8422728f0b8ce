// Performance fuzz target: searches for inputs on which the engine does the
// most work per input byte, in the manner of PerfFuzz (Lemieux et al.,
// 2018): besides code coverage, libFuzzer keeps every input that reaches a
// new bucket of some work count per byte, so the corpus climbs towards the
// slowest inputs. Work is counted, not timed (work_meter.h), so the search
// is deterministic and the counts are exact baselines.
//
// Every input also checks the engine's bound: engine work must stay within
// engine_work_bound of the plain growth's work on the same input (the race
// in preservation.cpp); a breach aborts. The bound is the race's, so it is
// not checked where the plain path withdrew from the race (its tables past
// their limit), which leaves the accelerated path to answer alone.
//
// Input: runs of bytes between the separators ("->", ',', LF, space) become
// names, one of 1024 chosen by a hash of the run, so text seeds keep their
// shape and mutations can make inputs with many attributes.
//
// With FDPRESERVE_PERF_REPORT set, each input prints one line: work per
// byte, engine work, plain work (both in accelerated units, a plain unit
// counted at EngineOptions::plain_unit_cost), bytes; the CI step uses it to
// list the slowest finds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/test_util.h"
#include "plain_growth.h"
#include "preservation.h"
#include "reader.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 14;
constexpr std::uint32_t kNames = 1024;

// Counts per work measure: one slot per eighth of an octave of work per
// byte, and one measure per count below.
constexpr std::size_t kBuckets = 256;
constexpr std::size_t kMeasures = 5;

}  // namespace

// libFuzzer reads extra features from this section: a non-zero slot is a
// feature, and an input that sets a new one is kept. It has to be an object
// of static storage; nothing else in the program reads it.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t fdpreserve_work_features[kMeasures *
                                                                                                    kBuckets];

namespace {

bool is_separator(const std::uint8_t* data, std::size_t size, std::size_t i) {
  const char c = static_cast<char>(data[i]);
  return c == ',' || c == '\n' || c == ' ' || (c == '-' && i + 1 < size && data[i + 1] == '>');
}

std::string decode_wide(const std::uint8_t* data, std::size_t size) {
  std::string text;
  std::size_t i = 0;
  while (i < size) {
    if (data[i] == '-' && i + 1 < size && data[i + 1] == '>') {
      text += "->";
      i += 2;
    } else if (is_separator(data, size, i)) {
      text += static_cast<char>(data[i++]);
    } else {
      std::uint32_t h = 2166136261u;
      while (i < size && !is_separator(data, size, i)) h = (h ^ data[i++]) * 16777619u;
      text += "n" + std::to_string(h % kNames);
    }
  }
  return text;
}

std::size_t bucket(std::uint64_t work, std::size_t bytes) {
  const double per_byte = static_cast<double>(work) / static_cast<double>(bytes == 0 ? 1 : bytes);
  std::size_t eighths = 0;
  for (double x = per_byte; x >= 1.0905 && eighths + 1 < kBuckets; x /= 1.0905) ++eighths;  // 2^(1/8)
  return eighths;
}

void mark(std::size_t measure, std::uint64_t work, std::size_t bytes) {
  fdpreserve_work_features[measure * kBuckets + bucket(work, bytes)] = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text = decode_wide(data, size);
  const ParsedInput input = parse_text(text);
  const std::size_t n = input.names.size();
  EngineOptions options;
  options.hash_key = 1;
  EngineWork engine;
  PlainWork plain;
  const bool kept = preserves(n, input.schemas, input.lhs, input.rhs, options, &engine);
  if (plain_preserves(n, input.schemas, input.lhs, input.rhs, &plain) != kept) std::abort();
  const std::uint64_t ids = input.schemas.ids.size() + input.lhs.ids.size() + input.rhs.ids.size() +
                            input.schemas.size() + input.lhs.size();
  if (!engine.plain_withdrew && engine.total() > engine_work_bound(options, ids, plain.total())) std::abort();

  // The plain path's work in the engine's currency.
  const std::uint64_t plain_total = plain.total() * engine.plain_unit_cost;
  mark(0, engine.total(), size);
  mark(1, engine.accelerated, size);
  mark(2, plain_total, size);
  mark(3, plain.schema_feeds + plain.counter_steps, size);
  // The ratio of engine to plain work, in eighths of an octave.
  mark(4, engine.total() * 8, static_cast<std::size_t>(plain_total + 1));
  if (std::getenv("FDPRESERVE_PERF_REPORT") != nullptr) {
    std::printf("%.1f %llu %llu %zu\n", static_cast<double>(engine.total()) / static_cast<double>(size ? size : 1),
                static_cast<unsigned long long>(engine.total()), static_cast<unsigned long long>(plain_total),
                size);
  }
  return 0;
}
