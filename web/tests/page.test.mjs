// Browser tests of the page: Debian's chromium driven by playwright-core,
// against the built site served on 127.0.0.1. Outputs are compared byte for
// byte with the native command-line tool's output file on the same input.
//
// Environment: FDPRESERVE_SITE (default build/wasm/site), FDPRESERVE_TOOL
// (default build/release/fdpreserve), FDPRESERVE_SCREENSHOT (where the
// README's screenshot goes; default build/wasm/screenshot.png),
// FDPRESERVE_CHROMIUM (default /usr/bin/chromium).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {largeInput, slowLostList} from './inputs.mjs';
import {serve} from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.FDPRESERVE_SITE || path.join(root, 'build/wasm/site');
const tool = process.env.FDPRESERVE_TOOL || path.join(root, 'build/release/fdpreserve');
const screenshot = process.env.FDPRESERVE_SCREENSHOT || path.join(root, 'build/wasm/screenshot.png');

let server;
let context;
let baseUrl;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fdpreserve-web-'));

before(async () => {
  server = await serve(site, 0);
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
  // A fresh profile, no sandbox (CI runs as root), and nothing that would
  // reach out to the network on its own.
  context = await chromium.launchPersistentContext(path.join(scratch, 'profile'), {
    executablePath: process.env.FDPRESERVE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    viewport: {width: 1000, height: 900},
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await context?.close();
  server?.close();
  fs.rmSync(scratch, {recursive: true, force: true});
});

// Runs the native tool on `bytes` and returns its output file.
let runs = 0;
function nativeOutput(bytes) {
  const input = path.join(scratch, `native-${++runs}.in`);
  const output = path.join(scratch, `native-${runs}.out`);
  fs.writeFileSync(input, bytes);
  execFileSync(tool, [input, output]);
  return fs.readFileSync(output);
}

// Opens the page in English (whatever the machine's language), with the
// address's query `query` (the page's limits) and fragment `hash`.
async function openPage({query = '', hash = '', language = 'en-US'} = {}) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  await page.addInitScript((lang) => {
    Object.defineProperty(navigator, 'language', {get: () => lang});
    Object.defineProperty(navigator, 'languages', {get: () => [lang]});
  }, language);
  await page.goto(`${baseUrl}${query}${hash}`);
  page.problems = problems;
  return page;
}

// Waits until the page has shown everything about the check it ran: the
// verdict, and the first page of the table of dependencies.
async function settled(page, timeout = 120000) {
  await page.waitForFunction(() => document.body.dataset.busy === 'false', null, {timeout});
  await page.waitForFunction(() => document.getElementById('deps').dataset.ready !== 'false' ||
      !document.getElementById('error').hidden, null, {timeout});
}

async function visibleText(page, selector) {
  return await page.isVisible(selector) ? page.textContent(selector) : null;
}

async function downloaded(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return fs.readFileSync(await download.path());
}

async function tableRows(page, table) {
  return page.$$eval(`${table} tbody tr`, (rows) => rows.map((tr) => [...tr.cells].map((td) => td.textContent)));
}

const lostRows = (page) => tableRows(page, '#deps-table');

test('the worked example is checked on load', async () => {
  const page = await openPage();
  await settled(page);
  assert.equal(await page.textContent('#verdict-word'), 'fuggosegorzo');
  assert.equal(await page.textContent('#verdict-headline'), 'Dependency-preserving');
  assert.deepEqual((await lostRows(page)).map((row) => row[2]), ['preserved', 'preserved', 'preserved']);
  const example = await page.inputValue('#input');
  const expected = nativeOutput(Buffer.from(example));
  assert.equal(await page.textContent('#output'), expected.toString().replace(/\r\n/g, '\n'));
  assert.ok((await downloaded(page)).equals(expected));
  console.log(`worked example: ${await page.getAttribute('#status', 'data-check-ms')} ms in the page`);
  // The format help maps textbook notation to this format.
  await page.click('#format-help summary');
  assert.deepEqual(await tableRows(page, 'table.format'), [
    ['R1(A, B, C)', 'A, B, C'], ['AB → C', 'A, B -> C'], ['{A, B} → {C, D}', 'A, B -> C, D'], ['A ⇒ B', 'A -> B']]);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('typing an input and pressing Check', async () => {
  const page = await openPage();
  await settled(page);
  await page.click('#input');
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await page.keyboard.type('A,B\nB,C\n\nA->B\nA  ->  C');
  await page.click('#check');
  await settled(page);
  assert.equal(await page.textContent('#verdict-word'), 'nem fuggosegorzo');
  assert.equal(await page.textContent('#verdict-headline'), 'Not dependency-preserving');
  assert.deepEqual(await lostRows(page), [['2', 'A -> C', 'lost', '{A, B}', '{C}']]);
  assert.equal(await page.textContent('#deps-summary'), '1 of the 2 dependencies is not preserved.');
  assert.ok((await downloaded(page)).equals(nativeOutput(Buffer.from('A,B\nB,C\n\nA->B\nA  ->  C'))));
  await page.close();
});

test('an opened file is checked byte for byte: CR LF, byte 26, bytes that are not UTF-8', async () => {
  const page = await openPage();
  await settled(page);
  const bytes = Buffer.concat([
    Buffer.from('A, B\r\nB,\xff C\r\n\r\nA -> B\r\nB -> C\xe9\r\n', 'latin1'),
    Buffer.from([0xc3, 0x28, 0x20, 0x2d, 0x3e, 0x20, 0x41, 0x0d, 0x0a]),  // invalid UTF-8 pair
    Buffer.from('C\rD -> A\r\n\x1aB -> Q\r\n', 'latin1'),  // lone CR inside a name; all after byte 26 is ignored
  ]);
  await page.setInputFiles('#file', {name: 'odd.txt', mimeType: 'application/octet-stream', buffer: bytes});
  await page.waitForFunction(() => document.getElementById('file-note').textContent.includes('odd.txt'));
  await settled(page);
  const expected = nativeOutput(bytes);
  const got = await downloaded(page);
  assert.ok(got.equals(expected), `download differs:\n${got.toString('hex')}\n${expected.toString('hex')}`);
  assert.equal(await page.textContent('#verdict-word'), expected.toString('latin1').endsWith('nem fuggosegorzo')
      ? 'nem fuggosegorzo' : 'fuggosegorzo');
  // Checking again uses the same file bytes, not the text area's preview.
  await page.click('#check');
  await settled(page);
  assert.ok((await downloaded(page)).equals(expected));
  await page.close();
});

test('a lost dependency row and its Z-growth, by keyboard', async () => {
  const page = await openPage();
  await settled(page);
  await page.click('#example-lost');
  await settled(page);
  assert.deepEqual(await lostRows(page), [['1', 'City, Street -> Zip', 'lost', '{City, Street}', '{Zip}']]);
  await page.focus('#deps-table tbody tr button');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#trace[data-ready="true"]');
  const steps = await page.$$eval('#trace-table tbody tr', (rows) => rows.map((tr) => [...tr.cells].map((td) => td.textContent)));
  assert.deepEqual(steps, [
    ['1', '1', 'R1 = {Street, Zip}', '{Street}', '{Street}', '—'],
    ['2', '1', 'R2 = {City, Zip}', '{City}', '{City}', '—'],
  ]);
  assert.equal(await page.textContent('#trace-end'),
      'Pass 1 adds nothing, so Z = {City, Street}. {Zip} is not in Z: the dependency is lost.');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'trace');
  assert.equal(await page.getAttribute('#deps-table tbody tr', 'aria-current'), 'true');
  await page.close();
});

test('a Z-growth through three schemas, by mouse', async () => {
  const page = await openPage();
  await settled(page);
  await page.fill('#input', 'A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nD->A\nA->D,E\n');
  await page.click('#check');
  await settled(page);
  await page.click('#deps-table tbody tr td:nth-child(4)');
  await page.waitForSelector('#trace[data-ready="true"]');
  const steps = await page.$$eval('#trace-table tbody tr', (rows) => rows.map((tr) => [...tr.cells].map((td) => td.textContent)));
  assert.deepEqual(steps, [
    ['1', '1', 'R1 = {A, B}', '{A}', '{A, B} (the closure also holds {C, D, E}, outside R1)', '{B}'],
    ['2', '1', 'R2 = {B, C}', '{B}', '{B, C} (the closure also holds {A, D, E}, outside R2)', '{C}'],
    ['3', '1', 'R3 = {C, D}', '{C}', '{C, D} (the closure also holds {A, B, E}, outside R3)', '{D}'],
    ['', '2', 'R1–R3', 'Z ∩ Ri unchanged since its last step: nothing to add.'],
  ]);
  assert.match(await page.textContent('#trace-end'), /^Pass 2 adds nothing, so Z = \{A, B, C, D\}\. \{E\} is not in Z/);
  await page.close();
});

test('a 10 MB input finishes and the page stays responsive meanwhile', async () => {
  const page = await openPage();
  await settled(page);
  const bytes = largeInput(10 * 1000 * 1000);
  // Counts the elapsed-time updates the main thread makes while the worker runs.
  await page.evaluate(() => {
    window.statusUpdates = 0;
    new MutationObserver(() => window.statusUpdates++).observe(document.getElementById('status'),
        {childList: true, characterData: true, subtree: true});
  });
  await page.setInputFiles('#file', {name: 'large.txt', mimeType: 'text/plain', buffer: bytes});
  await page.waitForFunction(() => document.getElementById('check').disabled);
  // While the check runs the page answers and its controls still work.
  assert.equal(await page.evaluate(() => 6 * 7), 42);
  await page.focus('#example-worked');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'example-worked');
  await settled(page);
  const checkMs = Number(await page.getAttribute('#status', 'data-check-ms'));
  const updates = await page.evaluate(() => window.statusUpdates);
  if (checkMs > 500) assert.ok(updates >= 2, `only ${updates} status updates in ${checkMs} ms`);
  assert.deepEqual((await lostRows(page)).map((row) => row[4]), ['{outside}']);
  const started = Date.now();
  const expected = nativeOutput(bytes);
  const nativeMs = Date.now() - started;
  assert.ok((await downloaded(page)).equals(expected));
  console.log(`${(bytes.length / 1e6).toFixed(1)} MB: ${checkMs} ms in the page, ${nativeMs} ms native (whole process)`);
  // Its Z-growth runs along the whole chain in one pass: the table stops at
  // its row limit and says so.
  await page.click('#deps-table tbody tr button');
  await page.waitForSelector('#trace[data-ready="true"]', {timeout: 120000});
  assert.equal(await page.$$eval('#trace-table tbody tr', (rows) => rows.length), 500);
  assert.equal(await page.textContent('#trace-end'), 'The table stops after 500 rows (in pass 1), before Z is complete.');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('Check starts over while a long list of lost dependencies is still being found', async () => {
  const page = await openPage();
  await settled(page);
  await page.setInputFiles('#file', {name: 'slow.txt', mimeType: 'text/plain', buffer: slowLostList(20000)});
  // The verdict is shown at once and Check is usable while the list runs.
  await page.waitForFunction(() => document.getElementById('verdict-word').textContent === 'nem fuggosegorzo' &&
      !document.getElementById('check').disabled && document.body.dataset.busy === 'true');
  assert.match(await page.textContent('#status'), /finding the lost dependencies/);
  await page.click('#example-worked');
  await settled(page);
  assert.equal(await page.textContent('#verdict-word'), 'fuggosegorzo');
  assert.equal(await page.textContent('#deps-summary'), 'All 3 dependencies are preserved.');
  assert.deepEqual(page.problems, []);
  await page.close();
});

// Wrong displays that once reached users, each with the situation that
// showed it.

test('Ctrl+Enter pressed quickly, again and again: always the answer, never a replaced worker\'s error', async () => {
  // A replaced worker can still report an error (its script load cut short);
  // about one round in ten once ended in that error, so run many rounds.
  const page = await openPage();
  await settled(page);
  await page.fill('#input', slowLostList(50).toString());
  for (let round = 0; round < 40; round++) {
    await page.focus('#input');
    for (let press = 0; press < 3; press++) await page.keyboard.press('Control+Enter');
    await settled(page);
    assert.equal(await visibleText(page, '#error'), null, `round ${round}`);
    assert.equal(await page.textContent('#verdict-word'), 'nem fuggosegorzo', `round ${round}`);
    assert.equal(await page.textContent('#deps-summary'), '50 of the 100 dependencies are not preserved.');
  }
  await page.close();
});

test('an error replaces the whole answer: no old verdict beside it, no old download', async () => {
  // The page's input limit set tiny stands for an input too large for memory.
  const page = await openPage({query: '?max-bytes=1000'});
  await settled(page);
  await page.click('#example-lost');
  await settled(page);
  assert.equal(await page.isVisible('#verdict'), true);
  await page.setInputFiles('#file', {name: 'big.txt', mimeType: 'text/plain', buffer: largeInput(5000)});
  await page.waitForSelector('#error:visible');
  assert.match(await page.textContent('#error'), /^The input is 5\.1 KiB \(5,250 bytes\); the page checks at most 1000 bytes\./);
  for (const part of ['#verdict', '#deps', '#trace', '#download', '#output']) {
    assert.equal(await page.isVisible(part), false, `${part} is still shown`);
  }
  assert.equal(await page.getAttribute('#download', 'href'), null);
  assert.equal(await page.textContent('#status'), 'Check failed.');
  // The next check that succeeds shows its answer and no error.
  await page.click('#example-worked');
  await settled(page);
  assert.equal(await page.isVisible('#error'), false);
  assert.equal(await page.textContent('#verdict-word'), 'fuggosegorzo');
  await page.close();
});

test('an opened file larger than the box\'s preview is checked whole, and the preview cannot be edited', async () => {
  const page = await openPage();
  await settled(page);
  const bytes = largeInput(100 * 1000);
  await page.setInputFiles('#file', {name: 'chain.txt', mimeType: 'text/plain', buffer: bytes});
  await settled(page);
  assert.equal(await page.textContent('#file-note'), 'The box shows only the first 64.0 KiB (65,536 bytes) of ' +
      'the file chain.txt (101.0 KiB (103,430 bytes)), as a preview; Check checks the whole file.');
  // Typing into the preview changes nothing: the file stays the input.
  await page.click('#input');
  await page.keyboard.press('End');
  await page.keyboard.type(' ');
  await page.click('#check');
  await settled(page);
  assert.match(await page.textContent('#status'), /^Checked 101\.0 KiB \(103,430 bytes\) in /);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'chain.out.txt');
  assert.ok(fs.readFileSync(await download.path()).equals(nativeOutput(bytes)));
  // Closing the file empties the box for a new input.
  assert.equal(await page.textContent('#edit-file'), 'Close the file and type a new input');
  await page.click('#edit-file');
  assert.equal(await page.inputValue('#input'), '');
  assert.equal(await page.isVisible('#file-box'), false);
  await page.keyboard.type('A\n\nA->B');
  await page.click('#check');
  await settled(page);
  assert.match(await page.textContent('#status'), /^Checked 7 bytes/);
  await page.close();
});

test('a small opened file can be edited as text', async () => {
  const page = await openPage();
  await settled(page);
  await page.setInputFiles('#file', {name: 'small.txt', mimeType: 'text/plain', buffer: Buffer.from('A,B\n\nA->B\n')});
  await settled(page);
  assert.equal(await page.getAttribute('#input', 'readonly'), '');
  await page.click('#edit-file');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('B->C');
  await page.click('#check');
  await settled(page);
  assert.equal(await page.textContent('#verdict-word'), 'nem fuggosegorzo');
  assert.equal(await page.getAttribute('#download', 'download'), 'output.txt');
  await page.close();
});

test('the server answers a malformed address with 400 and keeps serving', async () => {
  const bad = await fetch(`${baseUrl}%E0%A4%A`);
  assert.equal(bad.status, 400);
  assert.equal((await fetch(baseUrl)).status, 200);
});

// What the page explains.

test('findings about the input come above the verdict, each linking to its line', async () => {
  const page = await openPage();
  await settled(page);
  await page.fill('#input', 'A,B\nB,C\n\nAB->C\nA→B\n');
  await page.click('#check');
  await settled(page);
  await page.waitForSelector('#diagnostics li');
  const items = await page.$$eval('#diagnostics li', (list) => list.map((li) => li.textContent));
  assert.deepEqual(items.map((text) => text.match(/^Line \d+/)[0]), ['Line 4', 'Line 5']);
  assert.match(items[0], /"AB" is one attribute.*Did you mean "A, B"\?$/);
  assert.match(items[1], /^Line 5: "A→B" holds an arrow .* "A -> B"\.$/);
  // Above the verdict, which is still given for the input as written.
  assert.equal(await page.evaluate(() => Boolean(document.getElementById('diagnostics').compareDocumentPosition(
      document.getElementById('verdict')) & Node.DOCUMENT_POSITION_FOLLOWING)), true);
  assert.equal(await page.textContent('#verdict-word'), 'nem fuggosegorzo');
  // The link selects its line in the box.
  await page.click('#diagnostics li:nth-child(2) a');
  const selected = await page.evaluate(() => {
    const box = document.getElementById('input');
    return [document.activeElement.id, box.value.slice(box.selectionStart, box.selectionEnd)];
  });
  assert.deepEqual(selected, ['input', 'A→B']);
  // An input without surprises has no findings.
  await page.click('#example-lost');
  await settled(page);
  assert.equal(await page.isVisible('#diagnostics'), false);
  await page.close();
});

test('a preserved dependency explained: the schema that embeds it, or its Z-growth', async () => {
  const page = await openPage();
  await settled(page);
  // Nothing is lost in the worked example, so the table lists every dependency.
  assert.equal(await page.getAttribute('#show-all', 'aria-pressed'), 'true');
  await page.click('#deps-table tbody tr:nth-child(3) button');
  await page.waitForSelector('#trace[data-ready="true"]');
  const steps = await tableRows(page, '#trace-table');
  assert.deepEqual(steps[0], ['', '1', 'R1', 'Z ∩ Ri is empty: nothing to add.']);
  assert.deepEqual(steps[1], ['1', '1', 'R2 = {B, C}', '{C}', '{B, C} (the closure also holds {A}, outside R2)', '{B}']);
  assert.equal(await page.textContent('#trace-end'), 'Pass 3 adds nothing, so Z = {A, B, C}. The right side lies ' +
      'within Z: the dependency is preserved. Where the right side came from: A: step 2.');
  assert.equal(await page.getAttribute('#deps-table tbody tr:nth-child(3)', 'aria-current'), 'true');
  assert.equal(await page.getAttribute('#deps-table tbody tr:nth-child(1)', 'aria-current'), null);
  // A -> B lies inside R1.
  await page.click('#deps-table tbody tr:nth-child(1) button');
  await page.waitForSelector('#trace[data-ready="true"]');
  assert.match(await page.textContent('#trace-summary'), /^A -> B lies inside R1 = \{A, B\}, so it can be checked there/);
  await page.close();
});

test('the list of lost dependencies is paged, and downloads whole as text and CSV', async () => {
  const page = await openPage({query: '?rows=2'});
  await settled(page);
  const input = 'A,B\nC,D\n\nA->B\nA->C\nB->D\nA->"x,y"\nC->A\nD->C\n';
  await page.fill('#input', input);
  await page.click('#check');
  await settled(page);
  assert.equal(await page.textContent('#deps-summary'), '4 of the 6 dependencies are not preserved.');
  const pages = [];
  for (;;) {
    pages.push([await page.textContent('#page-range'), (await lostRows(page)).map((row) => row[1])]);
    if (await page.isDisabled('#page-next')) break;
    await page.click('#page-next');
    await page.waitForSelector('#deps[data-ready="true"]');
  }
  assert.deepEqual(pages, [
    ['Rows 1–2 of 4', ['A -> C', 'B -> D']],
    ['Rows 3–4 of 4', ['A -> "x, y"', 'C -> A']],
  ]);
  await page.click('#page-previous');
  await page.waitForSelector('#deps[data-ready="true"]');
  assert.equal(await page.textContent('#page-range'), 'Rows 1–2 of 4');
  await page.click('#show-all');
  await page.waitForSelector('#deps[data-ready="true"]');
  assert.equal(await page.textContent('#page-range'), 'Rows 1–2 of 6');
  assert.deepEqual((await lostRows(page)).map((row) => row[2]), ['preserved', 'lost']);

  const save = async (button) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    return [download.suggestedFilename(), fs.readFileSync(await download.path(), 'utf8')];
  };
  assert.deepEqual(await save('#download-text'), ['input.lost.txt', [
    'Lost dependencies: 4', '',
    '2. A -> C', '   Z = {A, B}; missing from Z: {C}',
    '3. B -> D', '   Z = {A, B}; missing from Z: {D}',
    '4. A -> "x, y"', '   Z = {A, B}; missing from Z: {"x, y"}',
    '5. C -> A', '   Z = {C, D}; missing from Z: {A}', ''].join('\n')]);
  assert.deepEqual(await save('#download-csv'), ['input.lost.csv', '\ufeff' + [
    'no,dependency,left side,right side,Z,missing from Z',
    '2,A -> C,A,C,"A, B",C',
    '3,B -> D,B,D,"A, B",D',
    '4,"A -> ""x, y""",A,"""x, y""","A, B","""x, y"""',
    '5,C -> A,C,A,"C, D",A', ''].join('\r\n')]);
  await page.close();
});

test('the page in Hungarian, chosen from the browser\'s language and switchable', async () => {
  const page = await openPage({language: 'hu-HU'});
  await settled(page);
  assert.equal(await page.getAttribute('html', 'lang'), 'hu');
  assert.equal(await page.textContent('#check'), 'Ellenőrzés');
  await page.fill('#input', 'A,B\nB,C\n\nAB->C\n');
  await page.click('#check');
  await settled(page);
  assert.equal(await page.textContent('#verdict-headline'), 'Nem függőségőrző');
  assert.equal(await page.textContent('#verdict-word'), 'nem fuggosegorzo');
  assert.match(await page.textContent('#diagnostics li'), /^4\. sor: .*Így gondolta: "A, B"\?$/);
  await page.click('#deps-table tbody tr button');
  await page.waitForSelector('#trace[data-ready="true"]');
  assert.match(await page.textContent('#trace-end'), /^A\(z\) 1\. kör nem ad semmit, így Z = \{AB\}\./);
  assert.equal(await page.textContent('#deps-summary'), 'A(z) 1 függőségből 1 nem őrződik meg.');
  // Switching redraws everything shown, the explanation included.
  await page.click('button[data-lang="en"]');
  assert.equal(await page.getAttribute('html', 'lang'), 'en');
  assert.equal(await page.getAttribute('button[data-lang="en"]', 'aria-pressed'), 'true');
  assert.equal(await page.textContent('#verdict-headline'), 'Not dependency-preserving');
  assert.match(await page.textContent('#diagnostics li'), /^Line 4: .*Did you mean "A, B"\?$/);
  assert.match(await page.textContent('#trace-end'), /^Pass 1 adds nothing, so Z = \{AB\}\./);
  assert.equal(await page.textContent('#deps-summary'), '1 of the 1 dependencies is not preserved.');
  assert.equal(await page.textContent('#check'), 'Check');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('a link carries the input in its fragment, which never reaches the server', async () => {
  const requested = [];
  server.on('request', (request) => requested.push(request.url));
  const page = await openPage();
  await settled(page);
  const input = 'Név, Zip\nCity, Zip\n\nCity, Név -> Zip\n';
  await page.fill('#input', input);
  await page.click('#make-link');
  const link = await page.inputValue('#link');
  assert.ok(link.startsWith(`${baseUrl}#input=`), link);
  const opened = await context.newPage();
  await opened.goto(link);
  await settled(opened);
  assert.equal(await opened.inputValue('#input'), input);
  assert.equal(await opened.textContent('#verdict-word'), 'nem fuggosegorzo');
  assert.ok(requested.every((url) => !url.includes('Zip') && !url.includes('input=')), requested.join('\n'));
  // An opened file shown whole makes a link too.
  await page.setInputFiles('#file', {name: 'small.txt', mimeType: 'text/plain', buffer: Buffer.from(input)});
  await settled(page);
  await page.click('#make-link');
  assert.equal(await page.inputValue('#link'), link);
  await page.click('#edit-file');
  // Too long for a link: said so, and no link is given.
  await page.fill('#input', 'A'.repeat(5000));
  await page.click('#make-link');
  assert.equal(await page.inputValue('#link'), '');
  assert.match(await page.textContent('#link-note'), /^The input is too long for a link/);
  await opened.close();
  await page.close();
});

test('opened as a local file, the page says how to serve it', async () => {
  const page = await context.newPage();
  await page.goto(`file://${path.join(site, 'index.html')}`);
  assert.equal(await page.isVisible('#local-file'), true);
  assert.match(await page.textContent('#local-file'), /web\/build\.sh --serve/);
  assert.equal(await page.isDisabled('#check'), true);
  await page.close();
});

test('dark colour scheme; on a phone the tables fit and long sets wrap at their commas', async () => {
  const page = await openPage();
  await page.emulateMedia({colorScheme: 'dark'});
  await page.setViewportSize({width: 360, height: 740});
  await settled(page);
  assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(13, 17, 23)');
  const names = Array.from({length: 30}, (_, k) => `attribute_${k}`);
  await page.fill('#input', `${names.join(',')}\n\n${names[0]}->${names.slice(1).join(',')},outside\n`);
  await page.click('#check');
  await settled(page);
  const layout = await page.evaluate(() => {
    const wrap = document.querySelector('#deps .table-wrap');
    const cell = document.querySelector('#deps-table tbody td:nth-child(4)');
    return {overflow: wrap.scrollWidth - wrap.clientWidth, page: document.documentElement.scrollWidth,
      lines: Math.round(cell.getBoundingClientRect().height / parseFloat(getComputedStyle(cell).lineHeight))};
  });
  assert.equal(layout.overflow, 0);
  assert.ok(layout.page <= 360, `page is ${layout.page} px wide`);
  assert.ok(layout.lines > 3, `Z takes ${layout.lines} lines`);
  await page.close();
});

test('the README\'s screenshot: a finding and a preserved dependency\'s explanation', async () => {
  const page = await openPage();
  await settled(page);
  await page.fill('#input', 'A, B\nB, C\nC, D\nD, E\n\nA -> B\nB -> C\nC -> D\nD -> E\nE -> A\nAC -> E\n');
  await page.click('#check');
  await settled(page);
  await page.click('#show-all');
  await page.waitForSelector('#deps[data-ready="true"]');
  await page.click('#deps-table tbody tr:nth-child(5) button');
  await page.waitForSelector('#trace[data-ready="true"]');
  assert.match(await page.textContent('#diagnostics li'), /^Line 11: "AC" is one attribute/);
  assert.match(await page.textContent('#trace-end'), /the dependency is preserved/);
  await page.screenshot({path: screenshot, fullPage: true});
  await page.close();
});

test('what each schema enforces, a repair and the lossless join, in sections opened on demand', async () => {
  const page = await openPage();
  await settled(page);
  await page.click('#example-lost');
  await settled(page);
  assert.equal(await page.isVisible('#more'), true);
  assert.equal(await page.isVisible('#projections-part .answer'), false);
  await page.click('#projections-part summary');
  await page.waitForSelector('#more[data-ready="true"]');
  const listed = (selector) => page.$$eval(selector, (items) => items.map((item) => item.innerText));
  assert.deepEqual(await listed('#projections-part ul.projections > li'),
      ['R1 = {Street, Zip}: none', 'R2 = {City, Zip}:\nZip -> City']);
  await page.click('#repair-part summary');
  assert.deepEqual(await listed('#repair-part ul.added > li'), ['{City, Street, Zip}: preserves City, Street -> Zip']);
  await page.click('#join-part summary');
  const join = await listed('#join-part .answer > p');
  assert.equal(join[0], 'Two-schema test: R1 ∩ R2 = {Zip}, and {Zip}+ = {City, Zip}, which contains R2.');
  assert.equal(join.at(-1), 'The join is lossless: row R1 holds a in every column.');
  assert.deepEqual(await page.$$eval('#join-part table.tableau', (tables) => tables.map((table) =>
    [...table.rows].map((tr) => [...tr.cells].map((td) => td.textContent).join(' ')))), [
    [' City Street Zip', 'R1 b1 a a', 'R2 a b2 a'],
    [' City Street Zip', 'R1 a a a', 'R2 a b2 a'],
  ]);
  // The same in Hungarian.
  await page.click('button[data-lang="hu"]');
  assert.equal(await page.textContent('#join-part .join-verdict'),
      'Az összekapcsolás veszteségmentes: az R1 sor minden oszlopában a áll.');
  await page.click('button[data-lang="en"]');
  // The repaired input downloads, and checks as preserving.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#repair-download')]);
  assert.equal(download.suggestedFilename(), 'input.repaired.txt');
  const repaired = fs.readFileSync(await download.path());
  assert.equal(repaired.toString(), 'Street, Zip\r\nCity, Zip\r\nCity, Street, Zip\r\n\r\nCity, Street -> Zip\r\nZip -> City\r\n');
  assert.match(nativeOutput(repaired).toString(), /\r\nfuggosegorzo$/);
  await page.click('#repair-check');
  await settled(page);
  assert.equal(await page.textContent('#verdict-word'), 'fuggosegorzo');
  // The open sections follow the new check.
  await page.waitForSelector('#more[data-ready="true"]');
  assert.equal(await page.textContent('#repair-part .answer'), 'Nothing to repair: every dependency is preserved.');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('while the further answers take long, the table and the explanations still answer', async () => {
  const page = await openPage();
  await settled(page);
  // A chain of schemas: its repair and lossless join take the module tens of
  // seconds; its one lost dependency is found at once.
  await page.setInputFiles('#file', {name: 'chain.txt', mimeType: 'text/plain', buffer: largeInput(3 * 1000 * 1000)});
  await settled(page);
  await page.click('#repair-part summary');
  // The section asks for its answer on its toggle event, which the browser
  // dispatches after the click returns.
  await page.waitForFunction(() => document.querySelector('#repair-part .answer').textContent !== '');
  assert.equal(await page.textContent('#repair-part .answer'), 'Working…');
  await page.click('#show-all');
  await page.waitForSelector('#deps[data-ready="true"]');
  await page.click('#page-next');
  await page.waitForSelector('#deps[data-ready="true"]');
  assert.match(await page.textContent('#page-range'), /^Rows 101–200 of /);
  assert.equal(await page.textContent('#repair-part .answer'), 'Working…');
  await page.click('#deps-table tbody tr:nth-child(1) button');
  await page.waitForSelector('#trace[data-ready="true"]', {timeout: 120000});
  assert.match(await page.textContent('#trace-summary'),
      /^attribute_100 -> attribute_101 lies inside R101 = \{attribute_100, attribute_101\}/);
  // A new check gives up the old answers and computes its own.
  await page.click('#example-lost');
  await settled(page);
  await page.waitForSelector('#more[data-ready="true"]', {timeout: 120000});
  assert.match(await page.textContent('#repair-part .answer'), /^Add these schemas:\{City, Street, Zip\}/);
  assert.deepEqual(page.problems, []);
  await page.close();
});
