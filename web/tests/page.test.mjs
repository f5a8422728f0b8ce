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

async function openPage() {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  await page.goto(baseUrl);
  page.problems = problems;
  return page;
}

// Waits until the page has shown everything about the check it ran: the
// verdict, and for a lost one the table of lost dependencies.
async function settled(page, timeout = 120000) {
  await page.waitForFunction(() => document.body.dataset.busy === 'false', null, {timeout});
}

async function downloaded(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  return fs.readFileSync(await download.path());
}

async function lostRows(page) {
  return page.$$eval('#lost-table tbody tr', (rows) => rows.map((tr) => [...tr.cells].map((td) => td.textContent)));
}

test('the worked example is checked on load', async () => {
  const page = await openPage();
  await settled(page);
  assert.equal(await page.textContent('#verdict-word'), 'fuggosegorzo');
  assert.equal(await page.textContent('#verdict-meaning'), '(dependency-preserving)');
  assert.equal(await page.isVisible('#lost'), false);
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
  assert.equal(await page.textContent('#verdict-meaning'), '(not dependency-preserving)');
  await page.waitForSelector('#lost-table tbody tr');
  assert.deepEqual(await lostRows(page), [['2', 'A -> C', '{A, B}', '{C}']]);
  assert.match(await page.textContent('#lost-summary'), /^1 of the dependencies is not preserved/);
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
  await page.waitForFunction(() => document.getElementById('file-name').textContent.includes('odd.txt'));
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
  await page.waitForSelector('#lost-table tbody tr');
  await settled(page);
  assert.deepEqual(await lostRows(page), [['1', 'City, Street -> Zip', '{City, Street}', '{Zip}']]);
  await page.focus('#lost-table tbody tr button');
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
  await page.screenshot({path: screenshot, fullPage: true});
  await page.close();
});

test('a Z-growth through three schemas, by mouse', async () => {
  const page = await openPage();
  await settled(page);
  await page.fill('#input', 'A,B\nB,C\nC,D\n\nA->B\nB->C\nC->D\nD->A\nA->D,E\n');
  await page.click('#check');
  await page.waitForSelector('#lost-table tbody tr');
  await page.click('#lost-table tbody tr td:nth-child(3)');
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
  await page.waitForSelector('#lost-table tbody tr');
  const checkMs = Number(await page.getAttribute('#status', 'data-check-ms'));
  const updates = await page.evaluate(() => window.statusUpdates);
  if (checkMs > 500) assert.ok(updates >= 2, `only ${updates} status updates in ${checkMs} ms`);
  assert.deepEqual((await lostRows(page)).map((row) => row[3]), ['{outside}']);
  const started = Date.now();
  const expected = nativeOutput(bytes);
  const nativeMs = Date.now() - started;
  assert.ok((await downloaded(page)).equals(expected));
  console.log(`${(bytes.length / 1e6).toFixed(1)} MB: ${checkMs} ms in the page, ${nativeMs} ms native (whole process)`);
  // Its Z-growth runs along the whole chain in one pass: the trace stops at
  // its step limit and says so.
  await page.click('#lost-table tbody tr button');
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
  assert.equal(await page.isVisible('#lost'), false);
  assert.deepEqual(page.problems, []);
  await page.close();
});
