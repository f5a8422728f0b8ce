// The page: takes the input from the text area or from a file, hands it to
// the worker, and shows the verdict, the output file, the lost dependencies
// and the Z-growth of the one selected.
'use strict';

const kExamples = {
  worked: 'A, B\nB, C\n\nA -> B\nB -> C\nC -> A\n',
  lost: 'Street, Zip\nCity, Zip\n\nCity, Street -> Zip\nZip -> City\n',
};
const kShownOutputBytes = 1 << 20;
const kVerdicts = {
  true: {word: 'fuggosegorzo', meaning: 'dependency-preserving', className: 'good'},
  false: {word: 'nem fuggosegorzo', meaning: 'not dependency-preserving', className: 'bad'},
};

const $ = (id) => document.getElementById(id);
const ui = {
  input: $('input'), file: $('file'), openFile: $('open-file'), fileName: $('file-name'), check: $('check'),
  status: $('status'), result: $('result'), verdict: $('verdict'), verdictWord: $('verdict-word'),
  verdictMeaning: $('verdict-meaning'), error: $('error'), lost: $('lost'), lostSummary: $('lost-summary'),
  lostBody: document.querySelector('#lost-table tbody'), trace: $('trace'), traceSummary: $('trace-summary'),
  traceBody: document.querySelector('#trace-table tbody'), traceEnd: $('trace-end'), download: $('download'),
  outputSize: $('output-size'), output: $('output'),
};

let worker = null;
let fileBytes = null;  // the opened file's bytes, used instead of the text area until it is edited
let fileName = '';
let requestId = 0;
let timer = 0;
let started = 0;
let downloadUrl = '';
let busy = false;
let phase = '';  // what the elapsed-time display says is running

function startWorker() {
  worker = new Worker('worker.js');
  worker.onmessage = (event) => onWorkerMessage(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    finish();
    showError(`The check could not run: ${event.message || 'the worker failed to start'}.`);
    worker.terminate();
    worker = null;
  };
}

function formatBytes(n) {
  if (n < 1024) return `${n} bytes`;
  if (n < 1 << 20) return `${(n / 1024).toFixed(1)} KiB (${n.toLocaleString('en')} bytes)`;
  return `${(n / (1 << 20)).toFixed(1)} MiB (${n.toLocaleString('en')} bytes)`;
}

function formatSeconds(ms) {
  return ms < 1000 ? `${Math.round(ms)} ms` : `${(ms / 1000).toFixed(2)} s`;
}

// Writes a set from the module ({text, count}) as the echo does, with how
// many names were left out when it is long.
function setText(set) {
  const shown = set.text === '' ? 0 : set.text.split(', ').length;
  const rest = set.count > shown && set.count > 0 && !(set.count === 1 && set.text === '') ? set.count - shown : 0;
  const body = rest > 0 ? `${set.text}, … (${rest.toLocaleString('en')} more)` : set.text;
  return `{${body}}`;
}

function dependencyText(row) {
  const side = (set) => setText(set).slice(1, -1);
  return `${side(row.lhs)} -> ${side(row.rhs)}`;
}

function cell(tr, text, className) {
  const td = document.createElement('td');
  td.textContent = text;
  if (className) td.className = className;
  tr.appendChild(td);
  return td;
}

function inputBytes() {
  if (fileBytes) return fileBytes;
  return new TextEncoder().encode(ui.input.value.replace(/\r\n?/g, '\n'));
}

function runCheck() {
  // A check still running (a long list of lost dependencies, say) would
  // hold the worker: start over with a fresh one.
  if (busy && worker) {
    worker.terminate();
    worker = null;
  }
  if (!worker) startWorker();
  busy = true;
  document.body.dataset.busy = 'true';
  const bytes = inputBytes();
  const copy = bytes.slice().buffer;  // the worker takes the buffer over; keep the file for another check
  requestId++;
  ui.check.disabled = true;
  ui.result.hidden = true;
  ui.error.hidden = true;
  started = performance.now();
  ui.status.textContent = `Checking ${formatBytes(bytes.length)}…`;
  clearInterval(timer);
  phase = `Checking ${formatBytes(bytes.length)}…`;
  timer = setInterval(() => {
    ui.status.textContent = `${phase} ${formatSeconds(performance.now() - started)}`;
  }, 100);
  worker.postMessage({type: 'check', id: requestId, bytes: copy}, [copy]);
}

function finish() {
  busy = false;
  document.body.dataset.busy = 'false';
  clearInterval(timer);
  ui.check.disabled = false;
}

function showError(message) {
  ui.result.hidden = false;
  ui.verdict.hidden = true;
  ui.lost.hidden = true;
  ui.trace.hidden = true;
  ui.error.hidden = false;
  ui.error.textContent = message;
  ui.status.textContent = 'Check failed.';
}

function showResult(message) {
  const elapsed = performance.now() - started;
  const verdict = kVerdicts[message.preserved];
  ui.result.hidden = false;
  ui.error.hidden = true;
  ui.verdict.hidden = false;
  ui.verdict.className = `verdict ${verdict.className}`;
  ui.verdictWord.textContent = verdict.word;
  ui.verdictMeaning.textContent = `(${verdict.meaning})`;
  ui.lost.hidden = true;
  ui.trace.hidden = true;
  ui.lostBody.replaceChildren();

  const output = new Uint8Array(message.output);
  if (downloadUrl) URL.revokeObjectURL(downloadUrl);
  downloadUrl = URL.createObjectURL(new Blob([output], {type: 'application/octet-stream'}));
  ui.download.href = downloadUrl;
  ui.download.download = fileName ? `${fileName.replace(/\.[^.]*$/, '')}.out.txt` : 'output.txt';
  ui.outputSize.textContent = formatBytes(output.length);
  const shown = output.subarray(0, kShownOutputBytes);
  let text = new TextDecoder().decode(shown).replace(/\r\n/g, '\n');
  if (output.length > shown.length) {
    text += `\n… (first ${formatBytes(shown.length)} of ${formatBytes(output.length)} shown; the download holds all)`;
  }
  ui.output.textContent = text;
  const checked = `Checked ${formatBytes(inputBytes().length)} in ${formatSeconds(elapsed)}`;
  ui.status.dataset.checkMs = String(Math.round(elapsed));
  if (message.preserved) {
    finish();
    ui.status.textContent = `${checked}.`;
  } else {
    // The list of lost dependencies can take longer than the verdict; Check
    // may start over meanwhile.
    ui.check.disabled = false;
    phase = `${checked}; finding the lost dependencies…`;
    ui.status.textContent = phase;
  }
}

function showLost(message) {
  finish();
  ui.lost.hidden = false;
  const shown = message.rows.length;
  ui.lostSummary.textContent = message.total === shown
      ? `${message.total.toLocaleString('en')} of the dependencies ${message.total === 1 ? 'is' : 'are'} not preserved.`
      : `${message.total.toLocaleString('en')} dependencies are not preserved; the first ${shown} are listed.`;
  for (const row of message.rows) {
    const tr = document.createElement('tr');
    tr.dataset.index = String(row.index);
    cell(tr, String(row.index + 1));
    const td = document.createElement('td');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = dependencyText(row);
    button.setAttribute('aria-label', `Show the Z-growth of ${dependencyText(row)}`);
    td.appendChild(button);
    tr.appendChild(td);
    cell(tr, setText(row.reached));
    cell(tr, setText(row.missing), 'missing');
    tr.addEventListener('click', () => askTrace(tr));
    ui.lostBody.appendChild(tr);
  }
  ui.status.dataset.explainMs = String(Math.round(message.explainMs));
  ui.status.textContent = phase.replace('; finding the lost dependencies…',
      `; lost dependencies found in ${formatSeconds(message.explainMs)}.`);
}

// Asks the worker for the Z-growth of the dependency in row `tr`.
function askTrace(tr) {
  for (const other of ui.lostBody.querySelectorAll('tr.selected')) other.classList.remove('selected');
  tr.classList.add('selected');
  ui.trace.hidden = false;
  ui.trace.dataset.ready = 'false';
  ui.traceSummary.textContent = `Working out the Z-growth of ${tr.cells[1].textContent}…`;
  ui.traceBody.replaceChildren();
  ui.traceEnd.textContent = '';
  worker.postMessage({type: 'trace', id: requestId, index: Number(tr.dataset.index)});
}

function showTrace(trace) {
  ui.trace.hidden = false;
  const dep = dependencyText(trace);
  ui.traceSummary.textContent = `${dep}: Z starts as ${setText(trace.start)}. In each pass, for each schema Ri in ` +
      'order, Z gains the part inside Ri of the closure of Z ∩ Ri under all dependencies. Steps where ' +
      'Z ∩ Ri has not changed since that schema\'s last step are left out: they cannot add anything.';
  ui.traceBody.replaceChildren();
  for (const step of trace.steps) {
    const tr = document.createElement('tr');
    cell(tr, String(step.pass));
    cell(tr, `R${step.schema + 1} = ${setText(step.schema_set)}`);
    cell(tr, setText(step.known));
    cell(tr, setText(step.closure));
    cell(tr, step.gained.count ? setText(step.gained) : '—', step.gained.count ? 'gained' : '');
    ui.traceBody.appendChild(tr);
  }
  const missing = trace.missing.count > 0;
  ui.traceEnd.textContent = trace.truncated
      ? `The trace stops after ${trace.steps.length} steps (in pass ${trace.passes}); Z in the table above is complete.`
      : `Pass ${trace.passes} adds nothing, so Z = ${setText(trace.reached)}. ` +
        (missing ? `${setText(trace.missing)} is not in Z: the dependency is lost.`
                 : 'The right side lies within Z: the dependency is preserved.');
  ui.trace.dataset.ready = 'true';
  ui.trace.focus();
}

function onWorkerMessage(message) {
  if (message.id !== requestId) return;  // an answer to an older check
  if (message.type === 'result') showResult(message);
  else if (message.type === 'lost') showLost(message);
  else if (message.type === 'trace') showTrace(message.trace);
  else if (message.type === 'error') {
    finish();
    showError(message.message);
  }
}

function useText(text) {
  fileBytes = null;
  fileName = '';
  ui.fileName.textContent = '';
  ui.input.value = text;
}

ui.check.addEventListener('click', runCheck);
$('example-worked').addEventListener('click', () => { useText(kExamples.worked); runCheck(); });
$('example-lost').addEventListener('click', () => { useText(kExamples.lost); runCheck(); });
ui.openFile.addEventListener('click', () => ui.file.click());
ui.file.addEventListener('change', async () => {
  const file = ui.file.files[0];
  if (!file) return;
  try {
    fileBytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    showError(`The file could not be read: ${error.message}`);
    return;
  }
  fileName = file.name;
  ui.fileName.textContent = `Using the file ${file.name} (${formatBytes(fileBytes.length)}) as it is; edit the text to use the text instead.`;
  ui.input.value = new TextDecoder().decode(fileBytes.subarray(0, 64 * 1024)) +
      (fileBytes.length > 64 * 1024 ? '\n…' : '');
  ui.file.value = '';
  runCheck();
});
ui.input.addEventListener('input', () => {
  if (fileBytes) {
    fileBytes = null;
    fileName = '';
    ui.fileName.textContent = '';
  }
});
ui.input.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) runCheck();
});

useText(kExamples.worked);
runCheck();
