// Calls into the WebAssembly module (fdpreserve_web.cpp): one input's check,
// the findings about it, its dependencies and their explanations. Loaded by
// the page's worker with importScripts and by node for the module tests.
'use strict';

// The module's failures by status; the page words them in its language.
const FDP_FAILURES = {1: 'memory', 2: 'names', 3: 'not-checked'};

// Returns the failure name of status `status`, or null for success.
function fdpStatusText(status) {
  return status === 0 ? null : (FDP_FAILURES[status] || `internal error ${status}`);
}

// Decodes the module's last JSON answer of `session`.
function fdpReadJson(mod, session) {
  const data = mod._fdp_text_data(session) >>> 0;
  const size = mod._fdp_text_size(session) >>> 0;
  return JSON.parse(new TextDecoder().decode(mod.HEAPU8.subarray(data, data + size)));
}

// Checks the input `bytes` (a Uint8Array) as the command-line tool does.
// Returns {session, preserved, output} with the output file's bytes, or
// {error} with the failure's name; the caller ends the session with fdpEnd.
function fdpCheck(mod, bytes) {
  const session = mod._fdp_session_new() >>> 0;
  if (!session) return {error: fdpStatusText(1)};
  const buffer = mod._fdp_input_buffer(session, bytes.length) >>> 0;
  if (!buffer && bytes.length > 0) {
    mod._fdp_session_delete(session);
    return {error: fdpStatusText(1)};
  }
  mod.HEAPU8.set(bytes, buffer);
  const status = mod._fdp_check(session);
  if (status !== 0) {
    mod._fdp_session_delete(session);
    return {error: fdpStatusText(status)};
  }
  const data = mod._fdp_output_data(session) >>> 0;
  const size = mod._fdp_output_size(session) >>> 0;
  const output = mod.HEAPU8.slice(data, data + size);
  mod._fdp_release_output(session);
  return {session, preserved: mod._fdp_preserved(session) === 1, output};
}

// Finds the lost dependencies; returns {total, dependencies}, their number
// and that of all dependencies, or {error}.
function fdpLost(mod, session) {
  const status = mod._fdp_lost(session);
  return status === 0 ? fdpReadJson(mod, session) : {error: fdpStatusText(status)};
}

// Returns {total, rows}: `limit` rows from row `offset` of the lost
// dependencies (`lostOnly`) or of all, each set with at most `names` names
// (0: all); or {error}.
function fdpRows(mod, session, lostOnly, offset, limit, names) {
  const status = mod._fdp_rows(session, lostOnly ? 1 : 0, offset, limit, names);
  return status === 0 ? fdpReadJson(mod, session) : {error: fdpStatusText(status)};
}

// Returns the findings about the checked input (at most `maxFindings`) in
// English and Hungarian, {skipped, omitted, omittedText, findings}, or {error}.
function fdpDiagnostics(mod, session, maxFindings) {
  const status = mod._fdp_diagnostics(session, maxFindings);
  return status === 0 ? fdpReadJson(mod, session) : {error: fdpStatusText(status)};
}

// Returns why dependency `index` is preserved or lost, with at most `maxRows`
// rows of its Z-growth, or {error}.
function fdpExplain(mod, session, index, maxRows) {
  const status = mod._fdp_explain(session, index, maxRows);
  return status === 0 ? fdpReadJson(mod, session) : {error: fdpStatusText(status)};
}

// Returns what each schema enforces, a repair and the lossless-join test
// (decomposition_json.h), or {error}.
function fdpDecomposition(mod, session) {
  const status = mod._fdp_decomposition(session);
  return status === 0 ? fdpReadJson(mod, session) : {error: fdpStatusText(status)};
}

// Ends `session`, freeing its memory in the module.
function fdpEnd(mod, session) {
  mod._fdp_session_delete(session);
}

if (typeof module !== 'undefined') {
  module.exports = {fdpCheck, fdpDiagnostics, fdpLost, fdpRows, fdpExplain, fdpDecomposition, fdpEnd};
}
