// The --explain report in plain text, in the page's words. Sets are written
// in braces with their names in natural order (A2 before A10); the output
// file, which this report never touches, keeps byte order.
#include "explain_text.h"

#include <algorithm>
#include <string>
#include <utility>

#include "decomposition_text.h"
#include "finding_text.h"
#include "natural_order.h"
#include "plain_growth.h"

namespace {

// Turns already computed diagnostics, lost dependencies and growth tables into the English report,
// written straight to the caller's stream. write_explanation drives it: it runs the diagnosis,
// then passes each result to a section writer, and those build their sentences from the small
// helpers above them. Sections share no state except the parsed input, the options and the line
// number of the first dependency, which comes from the diagnosis and so must be known before any
// dependency is named. Sets hold attribute ids throughout and become names only when printed.
std::string braced(const ParsedInput& input, const std::uint32_t* begin, const std::uint32_t* end,
                   const ExplainTextOptions& options) {
  return "{" + natural_set_text(input.names, begin, end, options.max_names) + "}";
}

std::string braced(const ParsedInput& input, const std::vector<std::uint32_t>& ids,
                   const ExplainTextOptions& options) {
  return braced(input, ids.data(), ids.data() + ids.size(), options);
}

// "#3 (line 6): A, B -> C": the dependency's number in the input, its line
// and its sides.
std::string dependency_heading(const ParsedInput& input, std::size_t i, std::size_t first_dependency_line,
                               const ExplainTextOptions& options) {
  return "#" + std::to_string(i + 1) + " (line " + std::to_string(first_dependency_line + i) +
         "): " + natural_set_text(input.names, input.lhs.begin(i), input.lhs.end(i), options.max_names) + " -> " +
         natural_set_text(input.names, input.rhs.begin(i), input.rhs.end(i), options.max_names);
}

std::string schema_name(std::size_t j) { return "R" + std::to_string(j + 1); }

// "R2" for one schema, "R2 to R5" for a run.
std::string schema_range(const GrowthRow& row) {
  // Positions count from 0 and names from R1, so a folded row over positions 1 to 4 reads "R2 to
  // R5".
  return row.first_schema == row.last_schema ? schema_name(row.first_schema)
                                             : schema_name(row.first_schema) + " to " + schema_name(row.last_schema);
}

void write_step(std::ostream& out, const ParsedInput& input, const GrowthRow& row,
                const ExplainTextOptions& options) {
  // A step row covers a single schema, so first_schema names it fully.
  const std::string r = schema_name(row.first_schema);
  // The space after each \xA9 also ends the hex escape; a hex digit placed directly there would be
  // taken into it.
  out << "  Step " << row.step << ", " << r << " = "
      << braced(input, input.schemas.begin(row.first_schema), input.schemas.end(row.first_schema), options)
      << ": Z \xE2\x88\xA9 " << r << " = " << braced(input, row.known, options) << "; (Z \xE2\x88\xA9 " << r
      << ")+ \xE2\x88\xA9 " << r << " = " << braced(input, row.closure_in_schema, options) << "; ";
  if (row.gained.empty()) {
    out << "adds nothing";
  } else {
    out << "adds " << braced(input, row.gained, options);
  }
  // The closure is taken under all dependencies, so it can leave the schema. With Ri = {A, B},
  // known = {A} and A -> C, C is in the closure but Z does not gain it in this step.
  if (!row.closure_outside.empty()) {
    out << " (the closure also holds " << braced(input, row.closure_outside, options) << ", outside " << r << ")";
  }
  out << ".\n";
}

void write_folded(std::ostream& out, const GrowthRow& row) {
  // Step rows go to write_step, so the other case here is kUnchanged.
  const char* reason = row.kind == GrowthRowKind::kEmptyMeet ? "Z \xE2\x88\xA9 Ri is empty"
                                                             : "Z \xE2\x88\xA9 Ri unchanged since its last step";
  out << "  " << schema_range(row) << ": " << reason << ", nothing to add.\n";
}

// Writes where each right-side attribute of the dependency came from: X, or
// the step that gained it; those never reached are the missing ones.
void write_right_side_sources(std::ostream& out, const ParsedInput& input, const DependencyExplanation& e,
                              const ExplainTextOptions& options) {
  std::vector<std::pair<std::string_view, std::size_t>> sources;
  // gained_by has one entry per right-side id in the same order, so k indexes both. Unreached
  // attributes are dropped here.
  for (std::size_t k = 0; k < e.gained_by.size(); ++k) {
    if (e.gained_by[k] != kNotGained) sources.emplace_back(input.names[input.rhs.begin(e.index)[k]], e.gained_by[k]);
  }
  // With nothing reached there is no line at all, since the conclusion has already named the
  // missing attributes.
  if (sources.empty()) return;
  std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return natural_less(a.first, b.first); });
  out << "Right side:";
  for (std::size_t k = 0; k < sources.size() && k < options.max_names; ++k) {
    // An empty attribute name is shown as a pair of quotes so that its entry stays visible.
    out << (k == 0 ? " " : "; ") << (sources[k].first.empty() ? "\"\"" : std::string(sources[k].first));
    // kInStart is the largest size_t, not a row index, so it must be ruled out before the lookup
    // in e.rows.
    if (sources[k].second == kInStart) {
      out << " is in X";
    } else {
      // gained_by holds a row index, and folded rows count as rows but not as steps. If row 0 is
      // folded and row 1 is the first step, the value 1 prints as "step 1" through the row's own
      // number.
      out << " from step " << e.rows[sources[k].second].step;
    }
  }
  if (sources.size() > options.max_names) out << "; ... (" << sources.size() << " in all)";
  out << ".\n";
}

}  // namespace

void write_diagnostics_section(std::ostream& out, const Diagnostics& diagnostics) {
  // Omitted findings count towards the headline: 3 listed and 2 omitted give "5 findings".
  const std::size_t total = diagnostics.findings.size() + diagnostics.omitted;
  if (total == 0) {
    out << "Input diagnostics: none\n";
    return;
  }
  out << "Input diagnostics: " << total << (total == 1 ? " finding" : " findings")
      << " (warnings only: the verdict is for the input as written)\n";
  for (const Finding& finding : diagnostics.findings) {
    const FindingText words = describe_finding(finding, Language::kEnglish);
    out << line_label(finding.line, Language::kEnglish) << ' ' << words.meaning << "\n  " << words.advice << '\n';
  }
  if (diagnostics.omitted > 0) out << omitted_findings_note(diagnostics.omitted, Language::kEnglish) << '\n';
}

void write_verdict_section(std::ostream& out, bool preserved) {
  out << (preserved ? "Dependency-preserving (the output file says \"fuggosegorzo\")\n"
                    : "Not dependency-preserving (the output file says \"nem fuggosegorzo\")\n");
}

void write_lost_section(std::ostream& out, const ParsedInput& input, const std::vector<LostExplanation>& lost,
                        std::size_t first_dependency_line, const ExplainTextOptions& options) {
  if (lost.empty()) return;
  out << "Lost dependencies: " << lost.size() << " of " << input.lhs.size()
      << ". Z is what the left side X reaches through the schemas: the closure of X under the "
         "dependencies that hold within some schema Ri.\n";
  for (std::size_t k = 0; k < lost.size() && k < options.max_lost; ++k) {
    const LostExplanation& l = lost[k];
    // reached_part may be shared by several lost dependencies and leaves out the left side, so
    // reached_of needs this dependency's index to build its full Z.
    out << dependency_heading(input, l.index, first_dependency_line, options) << "\n  Z = "
        << braced(input, reached_of(*l.reached_part, input.lhs, l.index), options) << "\n  Missing: " << braced(input, l.missing, options) << '\n';
  }
  // With the default limit of 100, 250 lost dependencies end in "... and 150 more".
  if (lost.size() > options.max_lost) {
    out << "... and " << lost.size() - options.max_lost << " more lost dependencies.\n";
  }
}

void write_growth_section(std::ostream& out, const ParsedInput& input, const DependencyExplanation& explanation,
                          std::size_t first_dependency_line, const ExplainTextOptions& options) {
  out << "Z-growth of " << dependency_heading(input, explanation.index, first_dependency_line, options) << '\n';
  // A lost dependency has no embedding schema, so the reports from write_explanation skip this
  // sentence.
  if (explanation.embedding_schema != kNoSchema) {
    out << "It lies within " << schema_name(explanation.embedding_schema)
        << ", so it is preserved; the growth below shows the same.\n";
  }
  out << "Z starts as X = " << braced(input, explanation.start, options)
      << ". In each pass, for each schema Ri in order, Z gains (Z \xE2\x88\xA9 Ri)+ \xE2\x88\xA9 Ri: "
         "the part inside Ri of the closure of Z \xE2\x88\xA9 Ri under all dependencies.\n";
  // Rows number their passes from 1, so starting at 0 makes the first row print a heading.
  std::size_t pass = 0;
  for (const GrowthRow& row : explanation.rows) {
    if (row.pass != pass) {
      pass = row.pass;
      out << "Pass " << pass << '\n';
    }
    if (row.kind == GrowthRowKind::kStep) {
      write_step(out, input, row, options);
    } else {
      write_folded(out, row);
    }
  }
  // A truncated table has no final verdict: Z may still grow and missing is left empty, so the
  // return must come before the conclusion below.
  if (explanation.truncated) {
    out << "The table stops after " << explanation.rows.size() << " rows, in pass " << explanation.passes
        << "; Z so far = " << braced(input, explanation.reached, options) << ".\n";
    return;
  }
  // An untruncated growth ends only after a pass without gains, so the last pass can be described
  // this way without checking its rows.
  out << "Pass " << explanation.passes << " adds nothing, so Z = " << braced(input, explanation.reached, options)
      << ". ";
  if (explanation.preserved) {
    out << "The right side lies within Z: the dependency is preserved.\n";
  } else {
    out << braced(input, explanation.missing, options) << " is not in Z: the dependency is lost.\n";
  }
  write_right_side_sources(out, input, explanation, options);
}

void write_explanation(std::ostream& out, std::string_view text, const ParsedInput& input, bool preserved,
                       const ExplainTextOptions& options) {
  // Kept for the whole function because the later sections take first_dependency_line from it;
  // text and input must belong together for those numbers to fit.
  const Diagnostics diagnostics = diagnose(text, input, options.diagnostics);
  write_diagnostics_section(out, diagnostics);
  out << '\n';
  write_verdict_section(out, preserved);
  // The repair needs the lost dependencies with their Z; the ones found here
  // are handed on so the engine does not run a second time.
  std::vector<LostDependency> lost_for_repair;
  // The caller's verdict decides whether the engine runs; when it is true, lost_for_repair stays
  // empty.
  if (!preserved) {
    const std::vector<LostExplanation> lost = explain_lost(input.names.size(), input.schemas, input.lhs, input.rhs);
    out << '\n';
    write_lost_section(out, input, lost, diagnostics.first_dependency_line, options);
    // Each trace indexes the whole input again, so max_traces bounds the running time as well as
    // the length of the report.
    for (std::size_t k = 0; k < lost.size() && k < options.max_traces; ++k) {
      out << '\n';
      write_growth_section(out, input,
                           explain_dependency(input.names.size(), input.schemas, input.lhs, input.rhs, lost[k].index,
                                              options.max_rows),
                           diagnostics.first_dependency_line, options);
    }
    if (lost.size() > options.max_traces) {
      out << "\nThe Z-growth is shown for the first " << options.max_traces << " of the " << lost.size()
          << " lost dependencies.\n";
    }
    lost_for_repair.reserve(lost.size());
    // Copying the shared pointer keeps each Z alive after lost goes out of scope, without copying
    // its ids.
    for (const LostExplanation& one : lost) lost_for_repair.push_back(LostDependency{one.index, one.reached_part});
  }
  out << '\n';
  // Runs for both verdicts, as the report on the schemas and the join does not depend on anything
  // being lost.
  const DecompositionAnswers answers = answer_decomposition(input, lost_for_repair, options.decomposition);
  write_decomposition_text(input, answers, Language::kEnglish, out, options.decomposition);
}
