// Runs the WebAssembly module under node on every end-to-end fixture and
// compares its output with the expected output file, byte for byte; checks
// the pages of rows, explanations, findings, names that are not UTF-8, and
// a failed allocation.
//   node --no-experimental-fetch web/tests/module_cases.mjs SITE_DIR CASES_DIR
import {createRequire} from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import assert from 'node:assert/strict';

const [siteDir, casesDir] = process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(import.meta.url);
const createFdpreserve = require(path.join(siteDir, 'fdpreserve_web.js'));
const {fdpCheck, fdpDiagnostics, fdpLost, fdpRows, fdpExplain, fdpDecomposition, fdpEnd} = require(path.join(siteDir, 'session.js'));

const mod = await createFdpreserve();
let cases = 0;
for (const name of fs.readdirSync(casesDir).filter((n) => n.endsWith('.in')).sort()) {
  const input = fs.readFileSync(path.join(casesDir, name));
  const expected = fs.readFileSync(path.join(casesDir, name.replace(/\.in$/, '.expected')));
  const result = fdpCheck(mod, new Uint8Array(input));
  assert.equal(result.error, undefined, name);
  assert.ok(Buffer.from(result.output).equals(expected), `${name}: output differs from the expected file`);
  fdpEnd(mod, result.session);
  cases++;
}

const lost = fdpCheck(mod, new TextEncoder().encode('A,B\nB,C\n\nA->B\nA->C\n'));
assert.equal(lost.preserved, false);
const set = (text, count) => ({text, count});
assert.deepEqual(fdpLost(mod, lost.session), {total: 1, dependencies: 2});
const lostRow = {index: 1, lhs: set('A', 1), rhs: set('C', 1), lost: true, reached: set('A, B', 2), missing: set('C', 1)};
assert.deepEqual(fdpRows(mod, lost.session, true, 0, 100, 200), {total: 1, rows: [lostRow]});
// All dependencies, paged: the preserved one has no Z; an offset past the end gives no rows.
assert.deepEqual(fdpRows(mod, lost.session, false, 0, 1, 200),
    {total: 2, rows: [{index: 0, lhs: set('A', 1), rhs: set('B', 1), lost: false}]});
assert.deepEqual(fdpRows(mod, lost.session, false, 1, 5, 200), {total: 2, rows: [lostRow]});
assert.deepEqual(fdpRows(mod, lost.session, false, 7, 5, 200), {total: 2, rows: []});
// Sets are capped at the names asked for (0: all), with their full count.
const wide = fdpCheck(mod, new TextEncoder().encode('A,B\n\nA->B,C,D\n'));
assert.deepEqual(fdpRows(mod, wide.session, true, 0, 1, 1).rows[0].missing, set('C', 2));
assert.deepEqual(fdpRows(mod, wide.session, true, 0, 1, 0).rows[0].missing, set('C, D', 2));
fdpEnd(mod, wide.session);
// A lost dependency's growth: two steps, then a pass folded as unchanged.
const none = set('', 0);
const lostWhy = fdpExplain(mod, lost.session, 1, 100);
assert.deepEqual(lostWhy.rows, [
  {kind: 'step', pass: 1, first: 0, last: 0, step: 1, schema_set: set('A, B', 2), known: set('A', 1),
    inside: set('A, B', 2), outside: set('C', 1), gained: set('B', 1)},
  {kind: 'step', pass: 1, first: 1, last: 1, step: 2, schema_set: set('B, C', 2), known: set('B', 1),
    inside: set('B', 1), outside: none, gained: none},
  {kind: 'unchanged', pass: 2, first: 0, last: 1, step: 0},
]);
assert.deepEqual([lostWhy.preserved, lostWhy.embedding, lostWhy.passes, lostWhy.truncated], [false, -1, 2, false]);
assert.deepEqual(lostWhy.missing, set('C', 1));
assert.deepEqual(lostWhy.gained_by, [{name: 'C', row: -2}]);
// A preserved one: the schema that embeds it, and the row that gained B.
const keptWhy = fdpExplain(mod, lost.session, 0, 100);
assert.deepEqual([keptWhy.preserved, keptWhy.embedding, keptWhy.embedding_set], [true, 0, set('A, B', 2)]);
assert.deepEqual(keptWhy.gained_by, [{name: 'B', row: 0}]);
// Row limit: one row, then truncated.
assert.equal(fdpExplain(mod, lost.session, 1, 1).truncated, true);
assert.deepEqual(fdpDiagnostics(mod, lost.session, 100).findings, []);
fdpEnd(mod, lost.session);

// Findings come in both languages with their lines; names in the sets are
// in the order a person reads them.
const typo = fdpCheck(mod, new TextEncoder().encode('A2,A10,B\nB,C\n\nA2,A10->B\nBC->A2\n'));
const found = fdpDiagnostics(mod, typo.session, 100);
assert.deepEqual(found.findings.map((f) => [f.line, f.kind, f.text, f.en.advice, f.hu.advice]),
    [[5, 'concatenated-names', 'BC', 'Did you mean "B, C"?', 'Így gondolta: "B, C"?']]);
assert.deepEqual(fdpRows(mod, typo.session, false, 0, 1, 200).rows[0].lhs, set('A2, A10', 2));
// The findings beyond the limit are counted, in both languages.
const capped = fdpDiagnostics(mod, fdpCheck(mod, new TextEncoder().encode('A,,B,,C\n\nA->(B)\n')).session, 1);
assert.equal(capped.findings.length, 1);
assert.ok(capped.omitted > 0 && capped.omittedText.en !== '' && capped.omittedText.hu !== '');
fdpEnd(mod, typo.session);

// The further answers come as the library's JSON (its own tests check them
// in detail): here, that the module hands them over for the textbook case.
const zip = fdpCheck(mod, new TextEncoder().encode('Street, Zip\nCity, Zip\n\nCity, Street -> Zip\nZip -> City\n'));
const answers = fdpDecomposition(mod, zip.session);
assert.deepEqual(answers.repair.added, [{schema: ['City', 'Street', 'Zip'], lhs: ['City', 'Street'], rhs: ['Zip']}]);
assert.equal(answers.join.state, 'lossless');
assert.deepEqual(answers.projections.map((p) => p.cover.length), [0, 1]);
fdpEnd(mod, zip.session);

// Names are bytes: a name that is not UTF-8 and one with a quote and a tab
// come through the JSON intact enough to show.
const odd = fdpCheck(mod, new Uint8Array([...new TextEncoder().encode('"q\t,b\n\n"q\t->'), 0xff, 10]));
const oddLost = fdpRows(mod, odd.session, true, 0, 100, 200);
assert.equal(oddLost.rows[0].lhs.text, '"q\t');
assert.equal(oddLost.rows[0].missing.text, '\ufffd');
fdpEnd(mod, odd.session);
// An input larger than the module's memory can grow to (2 GiB): the
// allocation fails with std::bad_alloc, caught and reported as no buffer,
// and the module stays usable.
const session = mod._fdp_session_new();
assert.equal(mod._fdp_input_buffer(session, 2147483000), 0);
mod._fdp_session_delete(session);
const after = fdpCheck(mod, new TextEncoder().encode('A,B\n\nA->B\n'));
assert.equal(after.preserved, true);
fdpEnd(mod, after.session);
console.log(`module: ${cases} fixtures byte for byte, explanations as expected`);
