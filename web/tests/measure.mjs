// Times the page in Debian's chromium against the native tool on generated
// inputs of the sizes given in MB (default: 10 100), and on the worked
// example. Needs the built site and tool, as the browser tests do.
//   node web/tests/measure.mjs [MB...]
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';
import {largeInput} from './inputs.mjs';
import {serve} from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.FDPRESERVE_SITE || path.join(root, 'build/wasm/site');
const tool = process.env.FDPRESERVE_TOOL || path.join(root, 'build/release/fdpreserve');
const sizes = process.argv.slice(2).map(Number);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fdpreserve-measure-'));
const server = await serve(site, 0);
const context = await chromium.launchPersistentContext(path.join(scratch, 'profile'), {
  executablePath: process.env.FDPRESERVE_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
const idle = (page) => page.waitForFunction(() => document.body.dataset.busy === 'false', null, {timeout: 600000});
try {
  const page = await context.newPage();
  const loadStart = Date.now();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await idle(page);
  console.log(`worked example on load: ${Date.now() - loadStart} ms from navigation, ` +
      `${await page.getAttribute('#status', 'data-check-ms')} ms for the check (worker and module start included)`);
  await page.click('#check');
  await idle(page);
  console.log(`worked example again: ${await page.getAttribute('#status', 'data-check-ms')} ms`);
  for (const mb of sizes.length ? sizes : [10, 100]) {
    const file = path.join(scratch, `input-${mb}.txt`);
    fs.writeFileSync(file, largeInput(mb * 1e6));
    await page.evaluate(() => { document.body.dataset.busy = 'waiting for the file'; });
    const started = Date.now();
    await page.setInputFiles('#file', file);
    await idle(page);
    const total = Date.now() - started;
    const error = await page.isVisible('#error') ? await page.textContent('#error') : '';
    const check = await page.getAttribute('#status', 'data-check-ms');
    const explain = await page.getAttribute('#status', 'data-explain-ms');
    const nativeStart = Date.now();
    execFileSync(tool, [file, `${file}.out`]);
    const native = Date.now() - nativeStart;
    console.log(`${(fs.statSync(file).size / 1e6).toFixed(1)} MB: page ${error ? `error "${error}"` :
        `${check} ms to the verdict and output, lost list ${explain} ms more, ${total} ms from opening the file`}; ` +
        `native tool ${native} ms (whole process)`);
  }
} finally {
  await context.close();
  server.close();
  fs.rmSync(scratch, {recursive: true, force: true});
}
