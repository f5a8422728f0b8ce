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
    ['1', 'R1 = {Street, Zip}', '{Street}', '{Street}', '—'],
    ['1', 'R2 = {City, Zip}', '{City}', '{City}', '—'],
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
    ['1', 'R1 = {A, B}', '{A}', '{A, B, C, D, E}', '{B}'],
    ['1', 'R2 = {B, C}', '{B}', '{A, B, C, D, E}', '{C}'],
    ['1', 'R3 = {C, D}', '{C}', '{A, B, C, D, E}', '{D}'],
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
  // Its Z-growth runs along the whole chain in one pass: the trace stops at
  // its step limit and says so.
  await page.click('#deps-table tbody tr button');
  await page.waitForSelector('#trace[data-ready="true"]', {timeout: 120000});
  assert.equal(await page.$$eval('#trace-table tbody tr', (rows) => rows.length), 500);
  assert.match(await page.textContent('#trace-end'), /^The trace stops after 500 steps \(in pass 1\)/);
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
