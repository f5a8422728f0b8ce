// Fuzz target for the reader and the echo: any bytes must parse, and the
// output must have the shape every run promises, whatever the names hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/test_util.h"
#include "analysis.h"
#include "echo.h"
#include "preservation.h"
#include "reader.h"

namespace {

// The reader is linear, so the cap only keeps runs short; the reference
// engine is compared only on inputs small enough for it.
constexpr std::size_t kMaxInput = 1 << 16;
constexpr std::size_t kMaxNamesForReference = 8;
constexpr std::size_t kMaxLinesForReference = 16;

void check(bool ok) {
  if (!ok) std::abort();
}

// Checks the output of write_output: one CR LF-terminated line per schema, an
// empty line, one line per dependency, an empty line, then the verdict with
// no line end. Names never hold LF, so every LF ends an output line.
void check_shape(const ParsedInput& input, bool preserved, const std::string& output) {
  std::size_t lines = 0;
  std::size_t line_start = 0;
  std::vector<std::string_view> line_texts;
  for (std::size_t p = output.find('\n'); p != std::string::npos; p = output.find('\n', p + 1)) {
    check(p > line_start && output[p - 1] == '\r');
    line_texts.emplace_back(output.data() + line_start, p - 1 - line_start);
    line_start = p + 1;
    ++lines;
  }
  const std::size_t schemas = input.schemas.size();
  const std::size_t dependencies = input.lhs.size();
  check(lines == schemas + 1 + dependencies + 1);
  check(line_texts[schemas].empty());
  check(line_texts.back().empty());
  for (std::size_t i = 0; i < dependencies; ++i) {
    check(line_texts[schemas + 1 + i].find(" -> ") != std::string_view::npos);
  }
  check(std::string_view(output).substr(line_start) == verdict_text(preserved));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const ParsedInput input = parse_text(text);
  check(input.lhs.size() == input.rhs.size());
  // Interning must give every distinct name exactly one id.
  std::vector<std::string_view> names(input.names.begin(), input.names.end());
  std::sort(names.begin(), names.end());
  check(std::adjacent_find(names.begin(), names.end()) == names.end());

  const bool preserved = preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
  std::ostringstream out;
  write_output(input, preserved, out);
  const std::string output = out.str();
  check_shape(input, preserved, output);

  // The reference reader path (beolvas and Kiir) must echo the same bytes.
  Decomposition r;
  DependencyList f;
  std::istringstream in(text);
  std::ostringstream echo;
  beolvas(in, r, f, echo);
  const std::string verdict_part = std::string(kLineEnd) + std::string(verdict_text(preserved));
  check(echo.str() + verdict_part == output);

  if (input.names.size() <= kMaxNamesForReference && r.size() + f.size() <= kMaxLinesForReference) {
    check(preserves_reference(r, f) == preserved);
  }
  return 0;
}
