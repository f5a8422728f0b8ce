// The plain-text report of --explain: what the tool read and why the verdict
// is what it is, section by section, each written by a function of its own so
// that further sections can follow.
#ifndef FDPRESERVE_EXPLAIN_TEXT_H_
#define FDPRESERVE_EXPLAIN_TEXT_H_

#include <cstddef>
#include <ostream>
#include <string_view>
#include <vector>

#include "decomposition.h"
#include "diagnostics.h"
#include "explanation.h"
#include "reader.h"

// Limits of the report; tests set them tiny. Whatever a limit leaves out is
// counted in the report.
struct ExplainTextOptions {
  std::size_t max_lost = 100;   // lost dependencies listed with their Z
  std::size_t max_traces = 10;  // lost dependencies whose Z-growth is shown
  std::size_t max_rows = 200;   // rows of one Z-growth
  std::size_t max_names = 200;  // names shown of one set
  DiagnosticsOptions diagnostics;
  DecompositionOptions decomposition;  // budgets of the projections, the repair and the join
};

// Writes the findings of `diagnostics`, each with its line, meaning and
// advice, and the count of the omitted ones; "Input diagnostics: none" when
// there are none.
void write_diagnostics_section(std::ostream& out, const Diagnostics& diagnostics);

// Writes the verdict in words with the output file's word beside it.
void write_verdict_section(std::ostream& out, bool preserved);

// Writes up to max_lost of the lost dependencies `lost` of `input`, each with
// its number and line, Z and the missing attributes, and how many are not
// listed; writes nothing when `lost` is empty. `first_dependency_line` is the
// line of dependency 0.
void write_lost_section(std::ostream& out, const ParsedInput& input, const std::vector<LostExplanation>& lost,
                        std::size_t first_dependency_line, const ExplainTextOptions& options);

// Writes the Z-growth table of `explanation` (a dependency of `input`): the
// start, each pass with its steps and folded rows, and the conclusion.
void write_growth_section(std::ostream& out, const ParsedInput& input, const DependencyExplanation& explanation,
                          std::size_t first_dependency_line, const ExplainTextOptions& options);

// Writes the whole report for the input bytes `text` and `input`, their
// parse: diagnostics, verdict, lost dependencies, and the Z-growth of the
// first max_traces of them with the count of the rest; then what each schema
// enforces, a repair and the lossless join. `preserved` is the
// verdict the output file holds.
void write_explanation(std::ostream& out, std::string_view text, const ParsedInput& input, bool preserved,
                       const ExplainTextOptions& options = ExplainTextOptions{});

#endif  // FDPRESERVE_EXPLAIN_TEXT_H_
