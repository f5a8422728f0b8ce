// Differential fuzz target: the fast engine (preserves), with and without its
// closures as words, must give the verdict of the reference engine
// (preserves_reference) on every input, and lost_dependencies must report a
// loss exactly when preserves finds one.
//
// A first byte of 0xf8 or more selects a structured input instead: one of
// the hard shapes of tests/hard_shapes.h (cycles entered from many places,
// pair cycles, hubs, hot pairs, shuffled grids, few attributes), drawn from a
// generator seeded with the remaining bytes.
//
// Otherwise the fuzz bytes are decoded into an input text over six names
// (decode_input.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../tests/hard_shapes.h"
#include "decode_input.h"
#include "analysis.h"
#include "preservation.h"
#include "reader.h"

namespace {

// The reference engine grows roughly with the cube of the number of lines;
// this cap keeps every run in the milliseconds.
constexpr std::size_t kMaxInput = 128;
constexpr std::uint8_t kStructured = 0xf8;

std::string structured(const std::uint8_t* data, std::size_t size) {
  std::seed_seq seed(data + 1, data + size);
  std::mt19937 rng(seed);
  return hard_shape_input(rng, (data[0] - kStructured) % kHardShapes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text = size > 0 && data[0] >= kStructured ? structured(data, size) : decode(data, size);
  const ParsedInput input = parse_input(std::vector<char>(text.begin(), text.end()));
  const bool fast = preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
  const std::vector<LostDependency> lost = lost_dependencies(input.names.size(), input.schemas, input.lhs, input.rhs);
  if (lost.empty() != fast) std::abort();
  EngineOptions without_words;
  without_words.word_closures = false;
  if (preserves(input.names.size(), input.schemas, input.lhs, input.rhs, without_words) != fast) std::abort();
  Decomposition r;
  DependencyList f;
  to_name_sets(input, r, f);
  if (preserves_reference(r, f) != fast) std::abort();
  return 0;
}
