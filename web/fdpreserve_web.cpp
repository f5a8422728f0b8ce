// WebAssembly entry points for the page: the tool's run on bytes in memory
// (the same reader, engine and echo as the command-line tool, so the output
// bytes are the same) and, as JSON for the page to show, the findings about
// the input, the dependencies a page at a time and why any one of them is
// preserved or lost.
//
// The page's worker drives one session at a time: it asks for an input
// buffer, fills it, runs the check, copies the output out and frees it, asks
// for the findings, and then for pages of rows, explanations or the further
// answers about the decomposition as often as it likes.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "decomposition.h"
#include "decomposition_json.h"
#include "diagnostics.h"
#include "echo.h"
#include "explanation.h"
#include "finding_text.h"
#include "json_string.h"
#include "natural_order.h"
#include "preservation.h"
#include "reader.h"

namespace {

// Stream buffer that appends to a string, so the output is built once in
// place instead of being copied out of a string stream.
class StringSink : public std::streambuf {
 public:
  explicit StringSink(std::string& target) : target_(target) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) target_.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    target_.append(s, static_cast<std::size_t>(n));
    return n;
  }

 private:
  std::string& target_;
};

// Status codes the page turns into messages.
enum Status : int { kOk = 0, kOutOfMemory = 1, kInputTooLarge = 2, kNotRun = 3 };

struct Session {
  std::vector<char> bytes;  // the input until the check takes it over
  std::vector<char> copy;   // a copy of the input for the diagnostics, freed once they are done
  bool copy_failed = false; // no memory for the copy: the diagnostics are skipped, and say so
  ParsedInput input;
  std::string output;
  bool preserved = false;
  bool checked = false;
  std::vector<LostExplanation> lost;
  std::vector<std::uint32_t> lost_position;  // per dependency: its row in `lost`, or kNotLost
  bool lost_ready = false;
  std::string text;  // the last JSON answer
};

// Appends the written form of the ids [begin, end) as a JSON object with the
// text of at most `limit` names, first in the order a person reads them (A2
// before A10), and the full count.
void append_set(std::string& json, const ParsedInput& input, const std::uint32_t* begin,
                const std::uint32_t* end, std::size_t limit) {
  std::vector<std::string_view> names;
  names.reserve(static_cast<std::size_t>(end - begin));
  for (const std::uint32_t* a = begin; a != end; ++a) names.push_back(input.names[*a]);
  const std::size_t shown = std::min(limit, names.size());
  std::partial_sort(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(shown), names.end(), natural_less);
  json += "{\"text\":\"";
  for (std::size_t k = 0; k < shown; ++k) {
    if (k > 0) json += ", ";
    append_json_escaped(json, names[k]);
  }
  json += "\",\"count\":" + std::to_string(names.size()) + "}";
}

void append_set(std::string& json, const ParsedInput& input, const std::vector<std::uint32_t>& ids,
                std::size_t limit) {
  append_set(json, input, ids.data(), ids.data() + ids.size(), limit);
}

// Names shown per set; the page says how many more there are.
constexpr std::size_t kShownNames = 200;

void append_dependency(std::string& json, const ParsedInput& input, std::size_t i, std::size_t limit) {
  json += "\"lhs\":";
  append_set(json, input, input.lhs.begin(i), input.lhs.end(i), limit);
  json += ",\"rhs\":";
  append_set(json, input, input.rhs.begin(i), input.rhs.end(i), limit);
}

constexpr std::uint32_t kNotLost = UINT32_MAX;

// Finds the lost dependencies of the session's input once, with each
// dependency's row among them. Costs what explain_lost costs.
void find_lost(Session& session) {
  if (session.lost_ready) return;
  const ParsedInput& in = session.input;
  if (!session.preserved) session.lost = explain_lost(in.names.size(), in.schemas, in.lhs, in.rhs);
  session.lost_position.assign(in.lhs.size(), kNotLost);
  for (std::size_t row = 0; row < session.lost.size(); ++row) {
    session.lost_position[session.lost[row].index] = static_cast<std::uint32_t>(row);
  }
  session.lost_ready = true;
}

template <typename Work>
int guarded(Work work) {
  try {
    work();
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (const std::length_error&) {
    return kInputTooLarge;
  }
}

// Returns the page's name of a growth row's kind.
const char* row_kind_id(GrowthRowKind kind) {
  switch (kind) {
    case GrowthRowKind::kStep:
      return "step";
    case GrowthRowKind::kEmptyMeet:
      return "empty";
    case GrowthRowKind::kUnchanged:
      return "unchanged";
  }
  return "step";
}

// Appends one row of a growth table as JSON; only a step has sets.
void append_row(std::string& json, const ParsedInput& in, const GrowthRow& row) {
  json += std::string("{\"kind\":\"") + row_kind_id(row.kind) + "\",\"pass\":" + std::to_string(row.pass) +
          ",\"first\":" + std::to_string(row.first_schema) + ",\"last\":" + std::to_string(row.last_schema) +
          ",\"step\":" + std::to_string(row.step);
  if (row.kind == GrowthRowKind::kStep) {
    json += ",\"schema_set\":";
    append_set(json, in, in.schemas.begin(row.first_schema), in.schemas.end(row.first_schema), kShownNames);
    json += ",\"known\":";
    append_set(json, in, row.known, kShownNames);
    json += ",\"inside\":";
    append_set(json, in, row.closure_in_schema, kShownNames);
    json += ",\"outside\":";
    append_set(json, in, row.closure_outside, kShownNames);
    json += ",\"gained\":";
    append_set(json, in, row.gained, kShownNames);
  }
  json += '}';
}

}  // namespace

extern "C" {

// Starts a session; returns nullptr when out of memory.
EMSCRIPTEN_KEEPALIVE Session* fdp_session_new() { return new (std::nothrow) Session; }

// Ends `session` and frees everything it holds.
EMSCRIPTEN_KEEPALIVE void fdp_session_delete(Session* session) { delete session; }

// Returns a buffer of `size` bytes for the page to copy the input into, or
// nullptr when out of memory.
EMSCRIPTEN_KEEPALIVE char* fdp_input_buffer(Session* session, std::size_t size) {
  if (guarded([&] { session->bytes.resize(size); }) != kOk) return nullptr;
  return session->bytes.data();
}

// Reads the input buffer, decides and writes the output, as the tool does.
// Returns a Status.
EMSCRIPTEN_KEEPALIVE int fdp_check(Session* session) {
  return guarded([&] {
    // The reader consumes its bytes, and the diagnostics need them after it.
    try {
      session->copy = session->bytes;
    } catch (const std::bad_alloc&) {
      session->copy_failed = true;
    }
    session->input = parse_input(std::move(session->bytes));
    session->bytes = std::vector<char>();
    const ParsedInput& in = session->input;
    session->preserved = preserves(in.names.size(), in.schemas, in.lhs, in.rhs);
    StringSink sink(session->output);
    std::ostream out(&sink);
    // A failed allocation inside the sink must not pass for a short output.
    out.exceptions(std::ios::badbit);
    write_output(in, session->preserved, out);
    session->checked = true;
  });
}

// Returns 1 when the checked input is dependency-preserving, 0 otherwise.
EMSCRIPTEN_KEEPALIVE int fdp_preserved(const Session* session) { return session->preserved ? 1 : 0; }

// Returns the output bytes and their number; valid until fdp_release_output.
EMSCRIPTEN_KEEPALIVE const char* fdp_output_data(const Session* session) { return session->output.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_output_size(const Session* session) { return session->output.size(); }

// Frees the output once the page has copied it.
EMSCRIPTEN_KEEPALIVE void fdp_release_output(Session* session) { session->output = std::string(); }

// Finds the lost dependencies of the checked input (once per session; the
// cost of explain_lost) and builds the JSON {"total":N,"dependencies":M} of
// their number and that of all dependencies.
EMSCRIPTEN_KEEPALIVE int fdp_lost(Session* session) {
  if (!session->checked) return kNotRun;
  return guarded([&] {
    find_lost(*session);
    session->text = "{\"total\":" + std::to_string(session->lost.size()) +
                    ",\"dependencies\":" + std::to_string(session->input.lhs.size()) + "}";
  });
}

// Builds the JSON of a page of dependencies: with `lost_only` the lost ones
// in input order, else all of them; `limit` rows from row `offset`, each set
// with at most `names` names (0: all). {"total":N,"rows":[{"index":i,
// "lhs":set,"rhs":set,"lost":bool,"reached":set,"missing":set}]}, the last
// two only for a lost row, a set being {"text":"A, B","count":2}. An offset
// past the end gives no rows. Finds the lost dependencies first if needed.
EMSCRIPTEN_KEEPALIVE int fdp_rows(Session* session, int lost_only, std::size_t offset, std::size_t limit,
                                  std::size_t names) {
  if (!session->checked) return kNotRun;
  return guarded([&] {
    find_lost(*session);
    const ParsedInput& in = session->input;
    const std::size_t cap = names == 0 ? SIZE_MAX : names;
    const std::size_t total = lost_only ? session->lost.size() : in.lhs.size();
    std::string& json = session->text;
    json = "{\"total\":" + std::to_string(total) + ",\"rows\":[";
    const std::size_t end = offset >= total ? offset : offset + std::min(limit, total - offset);
    for (std::size_t row = offset; row < end; ++row) {
      const std::size_t index = lost_only ? session->lost[row].index : row;
      const std::uint32_t lost_at = lost_only ? static_cast<std::uint32_t>(row) : session->lost_position[index];
      if (row > offset) json += ',';
      json += "{\"index\":" + std::to_string(index) + ",";
      append_dependency(json, in, index, cap);
      if (lost_at == kNotLost) {
        json += ",\"lost\":false}";
        continue;
      }
      const LostExplanation& l = session->lost[lost_at];
      json += ",\"lost\":true,\"reached\":";
      append_set(json, in, reached_of(*l.reached_part, in.lhs, l.index), cap);
      json += ",\"missing\":";
      append_set(json, in, l.missing, cap);
      json += '}';
    }
    json += "]}";
  });
}

// Builds the JSON of the findings about the checked input, in English and
// Hungarian, at most `max_findings` of them, and frees the input's copy:
// {"skipped":bool,"omitted":N,"omittedText":{"en","hu"},"findings":[{"line",
// "kind","text","en":{"meaning","advice"},"hu":{...}}]}. "skipped" is true
// when there was no memory for the copy; then there are no findings.
EMSCRIPTEN_KEEPALIVE int fdp_diagnostics(Session* session, std::size_t max_findings) {
  if (!session->checked) return kNotRun;
  return guarded([&] {
    DiagnosticsOptions options;
    options.max_findings = max_findings;
    Diagnostics found;
    if (!session->copy_failed) {
      found = diagnose(std::string_view(session->copy.data(), session->copy.size()), session->input, options);
    }
    session->copy = std::vector<char>();
    std::string& json = session->text;
    json = std::string("{\"skipped\":") + (session->copy_failed ? "true" : "false") +
           ",\"omitted\":" + std::to_string(found.omitted) + ",\"omittedText\":{\"en\":\"";
    append_json_escaped(json, omitted_findings_note(found.omitted, Language::kEnglish));
    json += "\",\"hu\":\"";
    append_json_escaped(json, omitted_findings_note(found.omitted, Language::kHungarian));
    json += "\"},\"findings\":[";
    for (std::size_t k = 0; k < found.findings.size(); ++k) {
      const Finding& finding = found.findings[k];
      if (k > 0) json += ',';
      json += "{\"line\":" + std::to_string(finding.line) + ",\"kind\":\"" + finding_kind_id(finding.kind) +
              "\",\"text\":\"";
      append_json_escaped(json, visible_text(finding.text));
      json += '"';
      for (const auto& [key, language] : {std::pair{"en", Language::kEnglish}, std::pair{"hu", Language::kHungarian}}) {
        const FindingText words = describe_finding(finding, language);
        json += std::string(",\"") + key + "\":{\"meaning\":\"";
        append_json_escaped(json, words.meaning);
        json += "\",\"advice\":\"";
        append_json_escaped(json, words.advice);
        json += "\"}";
      }
      json += '}';
    }
    json += "]}";
  });
}

// Builds the JSON of why dependency `index` is preserved or lost, at most
// `max_rows` rows of its Z-growth: {"index","lhs","rhs","preserved","embedding"
// (schema position or -1),"embedding_set","start","passes","truncated",
// "reached","missing","rows":[{"kind":"step"|"empty"|"unchanged","pass",
// "first","last","step", and for a step "schema_set","known","inside",
// "outside","gained"}],"gained_by":[{"name","row"}]}, "row" being the row
// that gained the name, -1 when it is in X, -2 when it was not gained.
EMSCRIPTEN_KEEPALIVE int fdp_explain(Session* session, std::size_t index, std::size_t max_rows) {
  if (!session->checked || index >= session->input.lhs.size()) return kNotRun;
  return guarded([&] {
    const ParsedInput& in = session->input;
    const DependencyExplanation e = explain_dependency(in.names.size(), in.schemas, in.lhs, in.rhs, index, max_rows);
    std::string& json = session->text;
    json = "{\"index\":" + std::to_string(index) + ",";
    append_dependency(json, in, index, kShownNames);
    json += std::string(",\"preserved\":") + (e.preserved ? "true" : "false");
    const bool embedded = e.embedding_schema != kNoSchema;
    json += ",\"embedding\":" + (embedded ? std::to_string(e.embedding_schema) : std::string("-1"));
    if (embedded) {
      json += ",\"embedding_set\":";
      append_set(json, in, in.schemas.begin(e.embedding_schema), in.schemas.end(e.embedding_schema), kShownNames);
    }
    json += ",\"start\":";
    append_set(json, in, e.start, kShownNames);
    json += ",\"passes\":" + std::to_string(e.passes);
    json += std::string(",\"truncated\":") + (e.truncated ? "true" : "false");
    json += ",\"reached\":";
    append_set(json, in, e.reached, kShownNames);
    json += ",\"missing\":";
    append_set(json, in, e.missing, kShownNames);
    json += ",\"rows\":[";
    for (std::size_t k = 0; k < e.rows.size(); ++k) {
      if (k > 0) json += ',';
      append_row(json, in, e.rows[k]);
    }
    json += "],\"gained_by\":[";
    const std::uint32_t* y = in.rhs.begin(index);
    for (std::size_t k = 0; k < e.gained_by.size() && k < kShownNames; ++k) {
      if (k > 0) json += ',';
      json += "{\"name\":\"";
      append_json_escaped(json, in.names[y[k]]);
      const std::size_t row = e.gained_by[k];
      json += "\",\"row\":" + (row == kInStart ? std::string("-1") : row == kNotGained ? std::string("-2")
                                                                                         : std::to_string(row)) + "}";
    }
    json += "]}";
  });
}

// Builds the JSON of the three further answers about the checked input:
// what each schema enforces, a repair, and the lossless-join test, each
// within the library's default budgets (see decomposition_json.h for the
// shape).
EMSCRIPTEN_KEEPALIVE int fdp_decomposition(Session* session) {
  if (!session->checked) return kNotRun;
  return guarded([&] { session->text = decomposition_json(session->input, answer_decomposition(session->input)); });
}

// Returns the last JSON answer and its length in bytes.
EMSCRIPTEN_KEEPALIVE const char* fdp_text_data(const Session* session) { return session->text.data(); }
EMSCRIPTEN_KEEPALIVE std::size_t fdp_text_size(const Session* session) { return session->text.size(); }

}  // extern "C"
