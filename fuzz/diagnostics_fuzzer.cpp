// Fuzz target for the input diagnostics and the --explain report: any bytes
// must give findings in line order, on lines the input has, each with words
// in both languages, within the cap; and the report must be written whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "explain_text.h"
#include "finding_text.h"
#include "preservation.h"
#include "reader.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 14;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedInput input = parse_input(std::vector<char>(text.begin(), text.end()));
  DiagnosticsOptions options;
  options.max_findings = 5;
  options.max_text_bytes = 7;
  const Diagnostics d = diagnose(text, input, options);
  check(d.findings.size() <= options.max_findings);
  check(d.omitted == 0 || d.findings.size() == options.max_findings);
  // A finding may point at the line after the last, where a missing section
  // would go.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 2;
  for (std::size_t k = 0; k < d.findings.size(); ++k) {
    const Finding& f = d.findings[k];
    check(f.line >= 1 && f.line <= lines);
    check(k == 0 || d.findings[k - 1].line <= f.line);
    check(f.text.size() <= options.max_text_bytes + 3 && f.suggestion.size() <= options.max_text_bytes + 3);
    for (Language language : {Language::kEnglish, Language::kHungarian}) {
      const FindingText words = describe_finding(f, language);
      check(!words.meaning.empty() && !words.advice.empty());
    }
  }
  const bool preserved = preserves(input.names.size(), input.schemas, input.lhs, input.rhs);
  ExplainTextOptions report_options;
  report_options.max_lost = 3;
  report_options.max_traces = 2;
  report_options.max_rows = 20;
  report_options.max_names = 4;
  report_options.diagnostics = options;
  std::ostringstream out;
  write_explanation(out, text, input, preserved, report_options);
  check(out.good() && !out.str().empty());
  return 0;
}
