// JSON of the three further answers, built by appending to one string.
#include "decomposition_json.h"

#include <cstdint>
#include <sstream>
#include <string_view>
#include <vector>

#include "json_string.h"

namespace {

using Id = std::uint32_t;

// Appends the names of the ascending ids [begin, end) as an array.
void append_names(std::string& json, const ParsedInput& input, const Id* begin, const Id* end) {
  json += '[';
  // The comma goes before each name but the first, so an empty range gives "[]".
  for (const Id* a = begin; a != end; ++a) {
    if (a != begin) json += ',';
    append_json_string(json, input.names[*a]);
  }
  json += ']';
}

void append_names(std::string& json, const ParsedInput& input, const std::vector<Id>& ids) {
  append_names(json, input, ids.data(), ids.data() + ids.size());
}

void append_bool(std::string& json, const char* key, bool value) {
  // Starts with a comma, so another member must already stand before it in the same object.
  json += ",\"";
  json += key;
  json += value ? "\":true" : "\":false";
}

const char* list_state_name(ListState state) {
  // These strings are the "state" values documented in decomposition_json.h. A new enumerator
  // without a case here would come out as an empty string.
  switch (state) {
    case ListState::kComplete: return "complete";
    case ListState::kTruncated: return "truncated";
    case ListState::kTooLarge: return "too_large";
  }
  return "";
}

const char* repair_state_name(RepairState state) {
  switch (state) {
    case RepairState::kNotNeeded: return "not_needed";
    case RepairState::kRepaired: return "repaired";
    case RepairState::kTooLarge: return "too_large";
    case RepairState::kUnverified: return "unverified";
  }
  return "";
}

const char* join_state_name(JoinState state) {
  switch (state) {
    case JoinState::kLossless: return "lossless";
    case JoinState::kLossy: return "lossy";
    case JoinState::kTooLarge: return "too_large";
  }
  return "";
}

void append_projections(std::string& json, const ParsedInput& input, const std::vector<SchemaProjection>& projections) {
  // Appends a bare member without braces around it; decomposition_json supplies the braces and the
  // commas between the three members.
  json += "\"projections\":[";
  for (std::size_t j = 0; j < projections.size(); ++j) {
    const SchemaProjection& p = projections[j];
    if (j > 0) json += ',';
    json += "{\"schema\":";
    // Projection j is matched with input schema j by position alone, so the projections must be
    // one per schema and in input order.
    append_names(json, input, input.schemas.begin(j), input.schemas.end(j));
    json += ",\"state\":\"";
    json += list_state_name(p.state);
    json += "\",\"total\":" + std::to_string(p.total) + ",\"cover\":[";
    for (std::size_t k = 0; k < p.cover.size(); ++k) {
      if (k > 0) json += ',';
      json += "{\"lhs\":";
      append_names(json, input, p.cover[k].lhs);
      json += ",\"rhs\":";
      append_names(json, input, p.cover[k].rhs);
      json += '}';
    }
    json += "]}";
  }
  json += ']';
}

void append_repair(std::string& json, const ParsedInput& input, const Repair& repair) {
  json += "\"repair\":{\"state\":\"";
  json += repair_state_name(repair.state);
  json += "\",\"lost\":" + std::to_string(repair.lost) + ",\"added\":[";
  for (std::size_t k = 0; k < repair.added.size(); ++k) {
    const AddedSchema& a = repair.added[k];
    if (k > 0) json += ',';
    json += "{\"schema\":";
    append_names(json, input, a.schema);
    json += ",\"lhs\":";
    append_names(json, input, a.lhs);
    json += ",\"rhs\":";
    append_names(json, input, a.rhs);
    json += '}';
  }
  json += "],\"input\":";
  // The stream stays empty unless the state is kRepaired, so "input" is present in every state and
  // is "" when there is no repaired text. The text is built whole first because its line ends and
  // names must be escaped as one JSON string.
  std::ostringstream text;
  if (repair.state == RepairState::kRepaired) write_repaired_input(input, repair, text);
  append_json_string(json, text.str());
  json += '}';
}

void append_rows(std::string& json, const Tableau& t) {
  json += '[';
  for (std::size_t r = 0; r < t.rows; ++r) {
    if (r > 0) json += ',';
    json += '[';
    for (std::size_t c = 0; c < t.columns; ++c) {
      if (c > 0) json += ',';
      // Cells lie row by row: with 3 columns, row 1 and column 2 (both from 0) are at 1 * 3 + 2 =
      // 5.
      const Id cell = t.cells[r * t.columns + c];
      // Zero stands for the distinguished symbol and gives "a"; a cell of 2 gives "b2". The quotes
      // are part of the literals, as neither form needs escaping.
      json += cell == 0 ? std::string("\"a\"") : "\"b" + std::to_string(cell) + "\"";
    }
    json += ']';
  }
  json += ']';
}

void append_join(std::string& json, const ParsedInput& input, const ChaseResult& join) {
  // An initial tableau without rows means there is none to show. "columns" and "initial" then stay
  // empty arrays, while the verdict is still written.
  const bool shown = join.initial.rows > 0;
  json += "\"join\":{\"state\":\"";
  json += join_state_name(join.state);
  // Written 0-based and in every state, but it names a row only when the state is lossless. The
  // plain text adds one to the same value.
  json += "\",\"full_row\":" + std::to_string(join.full_row) + ",\"columns\":";
  if (shown) {
    json += '[';
    for (std::size_t c = 0; c < input.names.size(); ++c) {
      if (c > 0) json += ',';
      append_json_string(json, input.names[c]);
    }
    json += ']';
  } else {
    json += "[]";
  }
  append_bool(json, "shown", shown);
  append_bool(json, "steps_truncated", join.steps_truncated);
  json += ",\"initial\":";
  if (shown) {
    append_rows(json, join.initial);
  } else {
    json += "[]";
  }
  json += ",\"steps\":[";
  // Each step carries the whole tableau as it stands after that step, so the output grows with
  // steps times rows times columns.
  for (std::size_t k = 0; k < join.steps.size(); ++k) {
    const ChaseStep& s = join.steps[k];
    if (k > 0) json += ',';
    json += "{\"dependency\":" + std::to_string(s.dependency) + ",\"lhs\":";
    // s.dependency is the 0-based position of the dependency in the input, so it selects both
    // sides here and is also written out as a number.
    append_names(json, input, input.lhs.begin(s.dependency), input.lhs.end(s.dependency));
    json += ",\"rhs\":";
    append_names(json, input, input.rhs.begin(s.dependency), input.rhs.end(s.dependency));
    json += ",\"rows\":";
    append_rows(json, s.after);
    json += '}';
  }
  json += "],\"two_schemas\":";
  // The key is written either way, with null when the test does not apply, so a reader can tell
  // that from a test that failed both ways.
  if (join.has_two_schema_test) {
    const TwoSchemaTest& t = join.two_schema_test;
    json += "{\"intersection\":";
    append_names(json, input, t.intersection);
    json += ",\"closure\":";
    append_names(json, input, t.closure);
    append_bool(json, "determines_first", t.determines_first);
    append_bool(json, "determines_second", t.determines_second);
    json += '}';
  } else {
    json += "null";
  }
  json += '}';
}

}  // namespace

std::string decomposition_json(const ParsedInput& input, const DecompositionAnswers& answers) {
  // The helpers append to one string, which avoids building and copying a separate string for each
  // part. The commas between the members are added here, as no helper writes one before its own
  // key.
  std::string json = "{";
  append_projections(json, input, answers.projections);
  json += ',';
  append_repair(json, input, answers.repair);
  json += ',';
  append_join(json, input, answers.join);
  json += '}';
  return json;
}
