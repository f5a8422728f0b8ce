// Differential fuzz target for the explanations: the lost list (explain_lost)
// and the traced Z-growth (trace_growth) of every dependency must match a
// Z-growth built from the reference set algebra, dependency by dependency.
//
// The fuzz bytes are decoded as in engine_fuzzer: "->", ',', LF and space stay,
// every other run of bytes becomes one of six one-letter names, so schemas
// and dependencies overlap often and both verdicts are common.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis.h"
#include "explanation.h"
#include "reader.h"

namespace {

// The reference closures grow roughly with the cube of the number of lines;
// this cap keeps every run in the milliseconds.
constexpr std::size_t kMaxInput = 128;
constexpr int kNameCount = 6;

bool is_kept(char c) { return c == ',' || c == '\n' || c == ' '; }

std::string decode(const std::uint8_t* data, std::size_t size) {
  std::string text;
  std::size_t i = 0;
  while (i < size) {
    const char c = static_cast<char>(data[i]);
    if (c == '-' && i + 1 < size && data[i + 1] == '>') {
      text += "->";
      i += 2;
    } else if (is_kept(c)) {
      text += c;
      ++i;
    } else {
      unsigned sum = 0;
      while (i < size && !is_kept(static_cast<char>(data[i])) &&
             !(data[i] == '-' && i + 1 < size && data[i + 1] == '>')) {
        sum += data[i++];
      }
      text += static_cast<char>('A' + sum % kNameCount);
    }
  }
  return text;
}

// The textbook Z-growth of `dep` in plain set algebra.
AttributeSet reference_z(const Decomposition& r, const DependencyList& f, const fugg& dep) {
  AttributeSet z = dep.bal;
  AttributeSet z_prev;
  do {
    z_prev = z;
    for (const AttributeSet& schema : r) z = osszead(z, metszet(lezaras(f, metszet(z, schema)), schema));
  } while (z != z_prev);
  return z;
}

AttributeSet names_of(const ParsedInput& input, const std::vector<std::uint32_t>& ids) {
  AttributeSet set;
  for (std::uint32_t id : ids) set.emplace(input.names[id]);
  return set;
}

AttributeSet set_minus(const AttributeSet& a, const AttributeSet& b) {
  AttributeSet rest;
  for (const std::string& name : a) {
    if (b.count(name) == 0) rest.insert(name);
  }
  return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text = decode(data, size);
  const ParsedInput input = parse_input(std::vector<char>(text.begin(), text.end()));
  const std::size_t n = input.names.size();
  const std::vector<LostExplanation> lost = explain_lost(n, input.schemas, input.lhs, input.rhs);
  Decomposition r;
  DependencyList f;
  to_name_sets(input, r, f);
  std::size_t next_lost = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const AttributeSet z = reference_z(r, f, f[i]);
    const AttributeSet missing = set_minus(f[i].jobb, z);
    if (!missing.empty()) {
      if (next_lost == lost.size()) std::abort();
      const LostExplanation& l = lost[next_lost++];
      if (l.index != i || names_of(input, l.reached) != z || names_of(input, l.missing) != missing) std::abort();
    }
    const GrowthTrace trace = trace_growth(n, input.schemas, input.lhs, input.rhs, i, 1000);
    if (trace.truncated || names_of(input, trace.reached) != z || names_of(input, trace.missing) != missing) {
      std::abort();
    }
  }
  if (next_lost != lost.size()) std::abort();
  return 0;
}
