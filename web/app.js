// The page: takes the input from the text box, a file or a link, hands each
// check to a worker, and shows the findings about the input, the verdict, the
// dependencies (paged) with the explanation of the one selected, what each
// schema enforces, a repair, the lossless join, and the output file, in
// English or Hungarian (texts.js).
'use strict';

const kExamples = {
  worked: 'A, B\nB, C\n\nA -> B\nB -> C\nC -> A\n',
  lost: 'Street, Zip\nCity, Zip\n\nCity, Street -> Zip\nZip -> City\n',
};
const kShownOutputBytes = 1 << 20;
const kShownNames = 200;  // names per set in a table cell; the downloads hold all
const kLinkPrefix = '#input=';

// Limits, each overridable from the page address (?rows=2&steps=3...), which
// the browser tests set tiny so that every limit is reached.
function readOptions() {
  const query = new URLSearchParams(location.search);
  const number = (name, fallback) => {
    const value = Number(query.get(name));
    return query.has(name) && Number.isSafeInteger(value) && value > 0 ? value : fallback;
  };
  return {
    rows: number('rows', 100),               // dependencies per page of the table
    steps: number('steps', 500),             // rows of a Z-growth shown
    preview: number('preview', 64 * 1024),   // bytes of an opened file shown in the box
    maxBytes: number('max-bytes', 1 << 30),  // largest input handed to the module (its memory is 2 GiB)
    linkBytes: number('link-bytes', 4096),   // largest input put into a link
    findings: number('findings', 100),       // findings about the input listed; the rest are counted
  };
}
const options = readOptions();

const $ = (id) => document.getElementById(id);
const ui = {
  input: $('input'), file: $('file'), openFile: $('open-file'), fileBox: $('file-box'), fileNote: $('file-note'),
  editFile: $('edit-file'), check: $('check'), makeLink: $('make-link'), linkBox: $('link-box'), link: $('link'),
  linkNote: $('link-note'), status: $('status'), result: $('result'), diagnostics: $('diagnostics'),
  diagnosticsList: $('diagnostics-list'), verdict: $('verdict'), verdictHeadline: $('verdict-headline'),
  verdictWord: $('verdict-word'), error: $('error'), deps: $('deps'), depsSummary: $('deps-summary'),
  showLost: $('show-lost'), showAll: $('show-all'), depsBody: document.querySelector('#deps-table tbody'),
  pageRange: $('page-range'), pagePrevious: $('page-previous'), pageNext: $('page-next'), exports: $('exports'),
  trace: $('trace'), traceSummary: $('trace-summary'), traceBody: document.querySelector('#trace-table tbody'),
  traceEnd: $('trace-end'), outputPart: $('output-part'), download: $('download'), outputSize: $('output-size'),
  output: $('output'),
};

// The page's state. `check` is the one check whose answers are shown; every
// answer from a worker names its check, and answers for any other are dropped.
const state = {
  lang: 'en',
  file: null,        // {name, bytes} of the opened file while it is the input
  nextId: 0,
  nextSeq: 0,
  check: null,       // {id, worker, size, name, started, busy, result, lostTotal, failure, ...}
  downloadUrl: '',
  timer: 0,
};

function texts() {
  return kTexts[state.lang];
}

function t(key, ...args) {
  const text = texts()[key];
  return typeof text === 'function' ? text(...args) : text;
}

function failureText(failure, ...args) {
  const text = texts().failures[failure] || texts().failures.internal;
  return typeof text === 'function' ? text(...args) : text;
}

function formatBytes(n) {
  const locale = state.lang;
  if (n < 1024) return `${n} ${state.lang === 'hu' ? 'bájt' : 'bytes'}`;
  const unit = n < 1 << 20 ? ['KiB', 1024] : ['MiB', 1 << 20];
  const bytes = `${n.toLocaleString(locale)} ${state.lang === 'hu' ? 'bájt' : 'bytes'}`;
  return `${(n / unit[1]).toLocaleString(locale, {minimumFractionDigits: 1, maximumFractionDigits: 1})} ${unit[0]} (${bytes})`;
}

function formatSeconds(ms) {
  return ms < 1000 ? `${Math.round(ms)} ms`
                   : `${(ms / 1000).toLocaleString(state.lang, {minimumFractionDigits: 2, maximumFractionDigits: 2})} s`;
}

// Writes a set from the module ({text, count}) as the echo does, with how
// many names were left out when it is long.
function setText(set) {
  const shown = set.text === '' ? 0 : set.text.split(', ').length;
  const rest = set.count > shown ? set.count - shown : 0;
  const more = state.lang === 'hu' ? `még ${rest.toLocaleString('hu')}` : `${rest.toLocaleString('en')} more`;
  return `{${rest > 0 ? `${set.text}, … (${more})` : set.text}}`;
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

// Labels the cells of `tr` with their columns' headings, which a phone's
// stacked layout shows before each value.
function labelCells(tr, keys) {
  [...tr.cells].forEach((td, k) => {
    if (keys[k]) td.dataset.label = t(keys[k]);
  });
}

// ---- Language

function chooseLanguage() {
  const wanted = [...(navigator.languages || []), navigator.language || ''];
  return wanted.some((tag) => /^hu\b/i.test(tag)) && !wanted.slice(0, 1).some((tag) => /^en\b/i.test(tag)) ? 'hu' : 'en';
}

function setLanguage(lang) {
  state.lang = lang;
  document.documentElement.lang = lang;
  document.title = t('title');
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
  for (const element of document.querySelectorAll('[data-html]')) element.innerHTML = t(element.dataset.html);
  for (const button of document.querySelectorAll('[data-lang]')) {
    button.setAttribute('aria-pressed', String(button.dataset.lang === lang));
  }
  renderFileNote();
  renderLinkNote();
  renderCheck();
}

// ---- Input: text box, file, link

function renderFileNote() {
  const file = state.file;
  ui.fileBox.hidden = !file;
  ui.input.readOnly = Boolean(file);
  if (!file) return;
  const whole = file.bytes.length <= options.preview;
  ui.fileNote.textContent = whole ? t('fileWhole', file.name, formatBytes(file.bytes.length))
      : t('filePreview', file.name, formatBytes(file.bytes.length), formatBytes(options.preview));
  ui.editFile.textContent = whole ? t('editFile') : t('closeFile');
}

function useText(text) {
  state.file = null;
  ui.input.value = text;
  renderFileNote();
}

// Opens `file`: the box shows it (or its first bytes) read-only, and every
// check checks the file's bytes until the user chooses to edit or close it.
async function openFile(file) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    showFailure('read', error.message);
    return;
  }
  state.file = {name: file.name, bytes};
  ui.input.value = new TextDecoder().decode(bytes.subarray(0, options.preview)) +
      (bytes.length > options.preview ? '\n…' : '');
  renderFileNote();
  runCheck();
}

function leaveFile() {
  const whole = state.file && state.file.bytes.length <= options.preview;
  useText(whole ? ui.input.value : '');
  ui.input.focus();
}

function inputBytes() {
  if (state.file) return {bytes: state.file.bytes, name: state.file.name};
  return {bytes: new TextEncoder().encode(ui.input.value.replace(/\r\n?/g, '\n')), name: ''};
}

function renderLinkNote() {
  if (!ui.linkBox.hidden) ui.linkNote.textContent = ui.link.value ? t('linkNote') : t('linkTooLong', options.linkBytes);
}

// Puts the text of the box into a link, when the box holds the whole input
// (a file's preview does not) and it is short enough.
function makeLink() {
  const text = ui.input.value;
  const whole = !state.file || state.file.bytes.length <= options.preview;
  ui.linkBox.hidden = false;
  ui.link.value = whole && new TextEncoder().encode(text).length <= options.linkBytes
      ? `${location.origin}${location.pathname}${location.search}${kLinkPrefix}${encodeURIComponent(text)}`
      : '';
  renderLinkNote();
  if (ui.link.value) {
    ui.link.select();
    navigator.clipboard?.writeText(ui.link.value).catch(() => {});
  }
}

// Fills the box from a link's fragment and checks it; returns false when the
// address carries no input.
function openLink() {
  if (!location.hash.startsWith(kLinkPrefix)) return false;
  let text;
  try {
    text = decodeURIComponent(location.hash.slice(kLinkPrefix.length));
  } catch {
    return false;
  }
  useText(text);
  runCheck();
  return true;
}

// ---- Checks and the worker

// Starts a worker for `role` of the check on show: 'worker' runs the check,
// the table and the explanations; 'moreWorker' the further answers, which can
// take long, on a copy of the input of its own. A worker's messages and
// errors are handled only while it holds its role in the check on show: a
// worker replaced by a newer check can still report (a script load cut short
// by terminate()), and must not touch the newer one.
function startWorker(role) {
  const worker = new Worker('worker.js');
  const current = () => Boolean(state.check) && state.check[role] === worker;
  worker.onmessage = (event) => {
    if (current()) onWorkerMessage(event.data, role);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    worker.terminate();
    if (!current()) return;
    state.check[role] = null;
    onWorkerMessage({type: 'error', id: state.check.id, failure: 'worker',
      detail: event.message || 'the worker failed to start'}, role);
  };
  return worker;
}

function setBusy(busy) {
  document.body.dataset.busy = String(busy);
  if (state.check) state.check.busy = busy;
  ui.check.disabled = busy && !state.check?.result;
  if (!busy) clearInterval(state.timer);
}

function runCheck() {
  const previous = state.check;
  // A worker still busy with an older check (a long list of lost
  // dependencies, say) is given up; an idle one is kept.
  let worker = previous?.worker || null;
  if (worker && previous.busy) {
    worker.terminate();
    worker = null;
  }
  previous?.moreWorker?.terminate();
  const {bytes, name} = inputBytes();
  const check = {
    id: ++state.nextId, size: bytes.length, name, started: performance.now(),
    worker: null, moreWorker: null,         // the workers of this check ('worker' may be the last check's)
    busy: true, failure: null,              // busy until the lost dependencies are counted
    result: null, diagnostics: null, lostTotal: null,
    lostOnly: true, offset: 0, page: null,  // the page of the table on show
    selected: null, trace: null,            // the dependency explained
    pageSeq: 0, traceSeq: 0,                // the latest requests; older answers are dropped
    answers: null, answersAsked: false,     // the further answers
  };
  state.check = check;
  clearAnswer();
  setBusy(true);
  clearInterval(state.timer);
  state.timer = setInterval(renderStatus, 100);
  if (bytes.length > options.maxBytes) {
    showFailure('tooLarge', formatBytes(bytes.length), formatBytes(options.maxBytes));
    return;
  }
  check.worker = worker || startWorker('worker');
  check.bytes = bytes;
  const copy = bytes.slice().buffer;  // the worker takes the buffer over; keep the file for another check
  check.worker.postMessage({type: 'check', id: check.id, bytes: copy, maxFindings: options.findings}, [copy]);
  renderStatus();
}

// Removes every part of the previous answer: verdict, lists, trace, output
// and its download.
function clearAnswer() {
  ui.result.hidden = true;
  ui.diagnostics.hidden = true;
  ui.verdict.hidden = true;
  ui.error.hidden = true;
  ui.deps.hidden = true;
  ui.trace.hidden = true;
  ui.outputPart.hidden = true;
  $('more').hidden = true;
  ui.depsBody.replaceChildren();
  ui.traceBody.replaceChildren();
  ui.output.textContent = '';
  if (state.downloadUrl) URL.revokeObjectURL(state.downloadUrl);
  state.downloadUrl = '';
  ui.download.removeAttribute('href');
  ui.download.removeAttribute('download');
}

function showFailure(failure, ...args) {
  const check = state.check || (state.check = {id: ++state.nextId, size: 0, started: performance.now()});
  check.failure = {failure, args};
  check.worker?.terminate();
  check.worker = null;
  check.moreWorker?.terminate();
  check.moreWorker = null;
  clearAnswer();
  setBusy(false);
  renderCheck();
}

function onWorkerMessage(message, role) {
  const check = state.check;
  if (message.id !== check.id) return;  // an answer to an older check
  if (role === 'moreWorker') {
    // Its failure concerns the further answers only; the rest stands.
    check.answers = message.type === 'decomposition' ? message.answers : null;
    check.answersFailure = message.type === 'error' ? message : null;
    check.moreWorker?.terminate();
    check.moreWorker = null;
    if (message.ms !== undefined) ui.status.dataset.decompositionMs = String(Math.round(message.ms));
    renderDecomposition();
    return;
  }
  if (message.type === 'result') {
    check.result = {preserved: message.preserved, output: new Uint8Array(message.output)};
    check.checkMs = performance.now() - check.started;
    ui.status.dataset.checkMs = String(Math.round(check.checkMs));
    ui.check.disabled = false;  // the list of lost dependencies may take long; Check may start over
    showOutput(check);
    renderCheck();
    if (kMoreParts.some((id) => $(id).open)) askDecomposition();
  } else if (message.type === 'diagnostics') {
    check.diagnostics = message.diagnostics;
    renderDiagnostics(check);
  } else if (message.type === 'lost') {
    check.lostTotal = message.total;
    check.dependencies = message.dependencies;
    check.explainMs = message.explainMs;
    ui.status.dataset.explainMs = String(Math.round(message.explainMs));
    check.lostOnly = message.total > 0;
    setBusy(false);
    askPage(0);
    renderCheck();
  } else if (message.type === 'rows') {
    if (message.purpose === 'page' && message.seq === check.pageSeq) {
      check.page = message;
      renderDeps();
    } else if (message.purpose !== 'page') {
      saveExport(message.purpose, message.rows);
    }
  } else if (message.type === 'trace') {
    if (message.seq === check.traceSeq) {
      check.trace = message.trace;
      renderTrace(/*focus=*/true);
    }
  } else if (message.type === 'error') {
    showFailure(message.failure, message.detail);
  }
}

// ---- Rendering

function renderStatus() {
  const check = state.check;
  if (!check) {
    ui.status.textContent = '';
    return;
  }
  if (check.failure) {
    ui.status.textContent = t('checkFailed');
    return;
  }
  const size = formatBytes(check.size);
  if (!check.result) {
    ui.status.textContent = `${t('checking', size)} ${formatSeconds(performance.now() - check.started)}`;
  } else if (check.lostTotal === null) {
    ui.status.textContent = `${t('findingLost', size, formatSeconds(check.checkMs))} ` +
        formatSeconds(performance.now() - check.started - check.checkMs);
  } else if (check.result.preserved) {
    ui.status.textContent = t('checked', size, formatSeconds(check.checkMs));
  } else {
    ui.status.textContent = t('lostFound', size, formatSeconds(check.checkMs), formatSeconds(check.explainMs));
  }
}

function renderCheck() {
  renderStatus();
  const check = state.check;
  if (!check) return;
  if (check.failure) {
    ui.result.hidden = false;
    ui.error.hidden = false;
    ui.error.textContent = failureText(check.failure.failure, ...check.failure.args);
    return;
  }
  if (!check.result) return;
  ui.result.hidden = false;
  const preserved = check.result.preserved;
  ui.verdict.hidden = false;
  ui.verdict.className = `verdict ${preserved ? 'good' : 'bad'}`;
  ui.verdictHeadline.textContent = t(preserved ? 'preserved' : 'notPreserved');
  ui.verdictWord.textContent = preserved ? 'fuggosegorzo' : 'nem fuggosegorzo';
  renderOutputText(check);
  renderDiagnostics(check);
  renderDeps();
  renderTrace(/*focus=*/false);
  renderDecomposition();
}

function renderDiagnostics(check) {
  const list = check.diagnostics;
  ui.diagnostics.hidden = !list || (list.findings.length === 0 && !list.skipped);
  ui.diagnosticsList.replaceChildren();
  if (ui.diagnostics.hidden) return;
  if (list.skipped) {
    const item = document.createElement('li');
    item.textContent = t('diagnosticsSkipped');
    ui.diagnosticsList.appendChild(item);
  }
  for (const finding of list.findings) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = '#input';
    link.className = 'line-link';
    link.dataset.line = String(finding.line);
    link.textContent = t('diagnosticLine', finding.line);
    link.addEventListener('click', (event) => {
      event.preventDefault();
      selectLine(finding.line);
    });
    item.className = `finding ${finding.kind}`;
    const words = finding[state.lang];
    item.append(link, `: ${words.meaning} `);
    const advice = document.createElement('span');
    advice.className = 'advice';
    advice.textContent = words.advice;
    item.appendChild(advice);
    ui.diagnosticsList.appendChild(item);
  }
  if (list.omitted > 0) {
    const item = document.createElement('li');
    item.textContent = list.omittedText[state.lang];
    ui.diagnosticsList.appendChild(item);
  }
}

// Selects line `line` (from 1) of the text box and scrolls it into view.
function selectLine(line) {
  const text = ui.input.value;
  let start = 0;
  for (let k = 1; k < line; k++) {
    const next = text.indexOf('\n', start);
    if (next < 0) {
      start = text.length;
      break;
    }
    start = next + 1;
  }
  let end = text.indexOf('\n', start);
  if (end < 0) end = text.length;
  ui.input.focus();
  ui.input.setSelectionRange(start, end);
  const lineHeight = ui.input.scrollHeight / Math.max(1, text.split('\n').length);
  ui.input.scrollTop = Math.max(0, (line - 3) * lineHeight);
}

function showOutput(check) {
  const output = check.result.output;
  state.downloadUrl = URL.createObjectURL(new Blob([output], {type: 'application/octet-stream'}));
  ui.download.href = state.downloadUrl;
  ui.download.download = check.name ? `${check.name.replace(/\.[^.]*$/, '')}.out.txt` : 'output.txt';
  ui.outputPart.hidden = false;
}

function renderOutputText(check) {
  const output = check.result.output;
  ui.outputSize.textContent = formatBytes(output.length);
  const shown = output.subarray(0, kShownOutputBytes);
  let text = new TextDecoder().decode(shown).replace(/\r\n/g, '\n');
  if (output.length > shown.length) text += `\n${t('outputCut', formatBytes(shown.length), formatBytes(output.length))}`;
  ui.output.textContent = text;
}

function askPage(offset) {
  const check = state.check;
  if (!check.worker) return;
  check.offset = offset;
  check.pageSeq = ++state.nextSeq;
  ui.deps.dataset.ready = 'false';
  check.worker.postMessage({type: 'rows', id: check.id, seq: check.pageSeq, purpose: 'page',
    lostOnly: check.lostOnly, offset, limit: options.rows, names: kShownNames});
}

function renderDeps() {
  const check = state.check;
  if (!check || !check.result || check.lostTotal === null) return;
  ui.deps.hidden = false;
  const page = check.page;
  const total = page ? page.total : 0;
  ui.depsSummary.textContent = t('lostSummary', check.lostTotal, check.dependencies);
  ui.showLost.setAttribute('aria-pressed', String(check.lostOnly));
  ui.showAll.setAttribute('aria-pressed', String(!check.lostOnly));
  ui.showLost.disabled = check.lostTotal === 0;
  ui.exports.hidden = check.lostTotal === 0;
  ui.depsBody.replaceChildren();
  if (!page) return;
  for (const row of page.rows) {
    const tr = document.createElement('tr');
    tr.dataset.index = String(row.index);
    if (row.index === check.selected) tr.setAttribute('aria-current', 'true');
    cell(tr, String(row.index + 1));
    const td = document.createElement('td');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = dependencyText(row);
    button.setAttribute('aria-label', t('showGrowth', dependencyText(row)));
    td.appendChild(button);
    tr.appendChild(td);
    cell(tr, t(row.lost ? 'statusLost' : 'statusPreserved'), row.lost ? 'missing' : 'kept');
    cell(tr, row.lost ? setText(row.reached) : '—', 'set');
    cell(tr, row.lost ? setText(row.missing) : '—', row.lost ? 'missing set' : 'set');
    labelCells(tr, ['colNo', 'colDependency', 'colStatus', 'colZ', 'colMissing']);
    tr.addEventListener('click', () => askTrace(row));
    ui.depsBody.appendChild(tr);
  }
  const from = page.rows.length ? page.offset + 1 : 0;
  ui.pageRange.textContent = t('pageRange', from, page.offset + page.rows.length, total);
  ui.pagePrevious.disabled = page.offset === 0;
  ui.pageNext.disabled = page.offset + page.rows.length >= total;
  ui.deps.dataset.ready = 'true';
}

// Asks the worker for the Z-growth of dependency `row`.
function askTrace(row) {
  const check = state.check;
  if (!check.worker) return;
  check.selected = row.index;
  check.trace = null;
  check.traceRow = row;
  check.traceSeq = ++state.nextSeq;
  for (const tr of ui.depsBody.rows) {
    if (Number(tr.dataset.index) === row.index) tr.setAttribute('aria-current', 'true');
    else tr.removeAttribute('aria-current');
  }
  check.worker.postMessage({type: 'trace', id: check.id, seq: check.traceSeq, index: row.index, maxRows: options.steps});
  renderTrace(/*focus=*/false);
}

function renderTrace(focus) {
  const check = state.check;
  ui.trace.hidden = !check || check.selected === null || check.selected === undefined;
  if (ui.trace.hidden) return;
  const trace = check.trace;
  ui.trace.dataset.ready = String(Boolean(trace));
  ui.traceBody.replaceChildren();
  ui.traceEnd.textContent = '';
  if (!trace) {
    ui.traceSummary.textContent = t('traceWorking', dependencyText(check.traceRow));
    return;
  }
  const dep = dependencyText(trace);
  ui.traceSummary.textContent = trace.embedding >= 0
      ? `${t('embedded', dep, `R${trace.embedding + 1}`, setText(trace.embedding_set))} ${t('traceSummary', setText(trace.start))}`
      : `${dep}: ${t('traceSummary', setText(trace.start))}`;
  for (const row of trace.rows) ui.traceBody.appendChild(traceRow(row));
  ui.traceEnd.textContent = trace.truncated ? t('traceTruncated', trace.rows.length, trace.passes)
      : trace.missing.count > 0 ? t('traceLost', trace.passes, setText(trace.reached), setText(trace.missing))
      : `${t('tracePreserved', trace.passes, setText(trace.reached))} ${gainedText(trace)}`;
  if (focus) ui.trace.focus();
}

// Returns one row of the Z-growth table: a step, or a run of schemas that
// cannot add anything, folded into one row with the reason.
function traceRow(row) {
  const tr = document.createElement('tr');
  const schemas = row.first === row.last ? `R${row.first + 1}` : `R${row.first + 1}–R${row.last + 1}`;
  if (row.kind !== 'step') {
    tr.className = 'folded';
    cell(tr, '');
    cell(tr, String(row.pass));
    cell(tr, schemas);
    const reason = cell(tr, t(row.kind === 'empty' ? 'foldedEmpty' : 'foldedUnchanged'));
    reason.colSpan = 3;
    labelCells(tr, ['', 'colPass', 'colSchema']);
    return tr;
  }
  cell(tr, String(row.step));
  cell(tr, String(row.pass));
  cell(tr, `${schemas} = ${setText(row.schema_set)}`, 'set');
  cell(tr, setText(row.known), 'set');
  const inside = cell(tr, setText(row.inside), 'set');
  if (row.outside.count > 0) {
    const outside = document.createElement('span');
    outside.className = 'outside';
    outside.textContent = ` ${t('outsideNote', schemas, setText(row.outside))}`;
    inside.appendChild(outside);
  }
  cell(tr, row.gained.count ? setText(row.gained) : '—', row.gained.count ? 'gained set' : '');
  labelCells(tr, ['colStep', 'colPass', 'colSchema', 'colKnown', 'colClosure', 'colGained']);
  return tr;
}

// Says where each attribute of the right side came into Z.
function gainedText(trace) {
  const parts = trace.gained_by.map(({name, row}) =>
    `${name}: ${row === -1 ? t('inStart') : row >= 0 ? t('inStep', trace.rows[row].step) : '—'}`);
  return parts.length ? `${t('gainedBy')} ${parts.join('; ')}.` : '';
}

// ---- What each schema enforces, a repair, the lossless join: computed when
// one of their sections is first opened, in a worker of their own, since on
// a large input they take long (within the library's budgets) and the table
// and the explanations must not wait for them.

const kMoreParts = ['projections-part', 'repair-part', 'join-part'];

function askDecomposition() {
  const check = state.check;
  if (!check || !check.result || check.failure || check.answersAsked) return;
  check.answersAsked = true;
  $('more').dataset.ready = 'false';
  check.moreWorker = startWorker('moreWorker');
  const copy = check.bytes.slice().buffer;
  check.moreWorker.postMessage({type: 'decomposition', id: check.id, bytes: copy}, [copy]);
  renderDecomposition();
}

const braces = (names) => `{${names.join(', ')}}`;
const sides = (lhs, rhs) => `${lhs.join(', ')} -> ${rhs.join(', ')}`;

function element(tag, text, className) {
  const node = document.createElement(tag);
  if (text !== undefined) node.textContent = text;
  if (className) node.className = className;
  return node;
}

function renderDecomposition() {
  const check = state.check;
  const more = $('more');
  more.hidden = !check || !check.result || Boolean(check.failure);
  if (more.hidden) return;
  const bodies = kMoreParts.map((id) => document.querySelector(`#${id} .answer`));
  const answers = check.answers;
  if (check.answersFailure) {
    const {failure, detail} = check.answersFailure;
    for (const body of bodies) body.replaceChildren(element('p', failureText(failure, detail), 'error'));
    more.dataset.ready = 'true';
    return;
  }
  if (!answers) {
    for (const body of bodies) body.replaceChildren(...(check.answersAsked ? [element('p', t('working'))] : []));
    return;
  }
  bodies[0].replaceChildren(...projectionParts(answers.projections));
  bodies[1].replaceChildren(...repairParts(answers.repair));
  bodies[2].replaceChildren(...joinParts(answers.join));
  more.dataset.ready = 'true';
}

function projectionParts(projections) {
  if (projections.length === 0) return [element('p', t('noSchemas'))];
  const list = element('ul', undefined, 'projections');
  projections.forEach((p, j) => {
    const note = p.state === 'too_large' ? t('projTooLarge') : p.state === 'truncated' ? t('projTruncated', p.cover.length)
        : p.cover.length === 0 ? t('projNone') : '';
    const item = element('li', `R${j + 1} = ${braces(p.schema)}:${note ? ` ${note}` : ''}`);
    if (p.cover.length > 0) {
      const cover = element('ul');
      for (const d of p.cover) cover.appendChild(element('li', sides(d.lhs, d.rhs), 'dependency'));
      item.appendChild(cover);
    }
    list.appendChild(item);
  });
  return [list];
}

function repairParts(repair) {
  const said = {not_needed: 'repairNotNeeded', too_large: 'repairTooLarge', unverified: 'repairUnverified'};
  if (repair.state !== 'repaired') return [element('p', t(said[repair.state] || 'repairTooLarge'))];
  const list = element('ul', undefined, 'added');
  for (const a of repair.added) list.appendChild(element('li', t('repairPreserves', braces(a.schema), sides(a.lhs, a.rhs))));
  const check = element('button', t('repairCheck'));
  check.type = 'button';
  check.id = 'repair-check';
  check.addEventListener('click', () => {
    useText(repair.input.replace(/\r\n/g, '\n'));
    runCheck();
  });
  const save = element('button', t('repairDownload'));
  save.type = 'button';
  save.id = 'repair-download';
  save.addEventListener('click', () => saveFile(`${downloadBase()}.repaired.txt`, repair.input, 'text/plain'));
  const actions = element('p', undefined, 'actions');
  actions.append(check, save);
  return [element('p', t('repairAdd')), list, actions];
}

function tableau(columns, rows) {
  const table = element('table', undefined, 'tableau');
  const head = element('tr');
  head.appendChild(element('th', ''));
  for (const name of columns) head.appendChild(element('th', name));
  table.appendChild(element('thead')).appendChild(head);
  const body = table.appendChild(element('tbody'));
  rows.forEach((row, r) => {
    const tr = element('tr');
    tr.appendChild(element('th', `R${r + 1}`));
    for (const value of row) tr.appendChild(element('td', value, value === 'a' ? 'a' : ''));
    body.appendChild(tr);
  });
  const wrap = element('div', undefined, 'table-wrap');
  wrap.appendChild(table);
  return wrap;
}

function joinParts(join) {
  const parts = [];
  if (join.two_schemas) {
    const two = join.two_schemas;
    const holds = two.determines_first ? 1 : two.determines_second ? 2 : 0;
    parts.push(element('p', t('joinTwo', braces(two.intersection), braces(two.closure), holds)));
  }
  if (join.shown) {
    parts.push(element('p', t('joinTableau')), tableau(join.columns, join.initial));
    join.steps.forEach((step, k) => {
      parts.push(element('p', t('joinStep', k + 1, sides(step.lhs, step.rhs))), tableau(join.columns, step.rows));
    });
    if (join.steps_truncated) parts.push(element('p', t('joinStepsCut')));
  } else if (join.state !== 'too_large') {
    parts.push(element('p', t('joinNotShown')));
  }
  const verdict = join.state === 'lossless' ? t('joinLossless', join.full_row + 1)
      : join.state === 'lossy' ? t('joinLossy') : t('joinTooLarge');
  parts.push(element('p', verdict, `join-verdict ${join.state}`));
  return parts;
}

// ---- Downloads of the whole list of lost dependencies

function askExport(purpose) {
  const check = state.check;
  if (!check.worker || !check.lostTotal) return;
  check.worker.postMessage({type: 'rows', id: check.id, seq: ++state.nextSeq, purpose, lostOnly: true,
    offset: 0, limit: check.lostTotal, names: 0});
}

function csvField(text) {
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

function saveExport(purpose, rows) {
  const base = downloadBase();
  const plain = (set) => set.text;
  let body;
  if (purpose === 'csv') {
    const lines = [t('csvHeader').map(csvField).join(',')];
    for (const row of rows) {
      lines.push([String(row.index + 1), dependencyText(row), plain(row.lhs), plain(row.rhs), plain(row.reached),
        plain(row.missing)].map(csvField).join(','));
    }
    body = `\ufeff${lines.join('\r\n')}\r\n`;
  } else {
    const lines = [t('exportTitle', rows.length), ''];
    for (const row of rows) {
      lines.push(t('exportLine', row.index + 1, dependencyText(row), setText(row.reached), setText(row.missing)));
    }
    body = `${lines.join('\n')}\n`;
  }
  saveFile(`${base}.lost.${purpose === 'csv' ? 'csv' : 'txt'}`, body, purpose === 'csv' ? 'text/csv' : 'text/plain');
}

// The name the downloads about the checked input start with.
function downloadBase() {
  const name = state.check?.name;
  return name ? name.replace(/\.[^.]*$/, '') : 'input';
}

// Offers `body` as a download named `name`.
function saveFile(name, body, type) {
  const url = URL.createObjectURL(new Blob([body], {type}));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// ---- Wiring

ui.check.addEventListener('click', runCheck);
$('example-worked').addEventListener('click', () => { useText(kExamples.worked); runCheck(); });
$('example-lost').addEventListener('click', () => { useText(kExamples.lost); runCheck(); });
ui.openFile.addEventListener('click', () => ui.file.click());
ui.file.addEventListener('change', () => {
  const file = ui.file.files[0];
  ui.file.value = '';
  if (file) openFile(file);
});
ui.editFile.addEventListener('click', leaveFile);
ui.makeLink.addEventListener('click', makeLink);
ui.input.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) runCheck();
});
ui.showLost.addEventListener('click', () => { state.check.lostOnly = true; askPage(0); });
ui.showAll.addEventListener('click', () => { state.check.lostOnly = false; askPage(0); });
ui.pagePrevious.addEventListener('click', () => askPage(Math.max(0, state.check.offset - options.rows)));
ui.pageNext.addEventListener('click', () => askPage(state.check.offset + options.rows));
$('download-text').addEventListener('click', () => askExport('text'));
$('download-csv').addEventListener('click', () => askExport('csv'));
for (const button of document.querySelectorAll('[data-lang]')) {
  button.addEventListener('click', () => setLanguage(button.dataset.lang));
}
window.addEventListener('hashchange', openLink);
for (const id of kMoreParts) {
  $(id).addEventListener('toggle', () => {
    if ($(id).open) askDecomposition();
  });
}

setLanguage(chooseLanguage());
if (location.protocol === 'file:') {
  // Browsers refuse to start a worker from a local file: say so instead of
  // leaving Check to do nothing.
  $('local-file').hidden = false;
  ui.check.disabled = true;
  document.body.dataset.busy = 'false';
} else if (!openLink()) {
  useText(kExamples.worked);
  runCheck();
}
