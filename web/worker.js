// The page's worker: runs the WebAssembly module off the main thread, so the
// page stays responsive on large inputs. The page runs a second one for the
// further answers about the decomposition, which can take long. One session (the last input
// checked) is kept for the pages of rows and the traces asked for later.
// Every answer carries the id of the check it belongs to and, for rows and
// traces, the request's `seq`, so the page can drop answers it no longer wants.
'use strict';
importScripts('fdpreserve_web.js', 'session.js');

let modulePromise = null;
let session = 0;

function loadModule() {
  if (!modulePromise) modulePromise = createFdpreserve();
  return modulePromise;
}

function fail(id, failure) {
  postMessage({type: 'error', id, failure});
}

async function check(id, bytes, maxFindings) {
  const mod = await loadModule();
  if (session) {
    fdpEnd(mod, session);
    session = 0;
  }
  const started = performance.now();
  const result = fdpCheck(mod, new Uint8Array(bytes));
  const checkMs = performance.now() - started;
  if (result.error) return fail(id, result.error);
  session = result.session;
  const output = result.output.buffer;
  postMessage({type: 'result', id, preserved: result.preserved, output, checkMs}, [output]);
  const diagnostics = fdpDiagnostics(mod, session, maxFindings);
  if (diagnostics.error) return fail(id, diagnostics.error);
  postMessage({type: 'diagnostics', id, diagnostics});
  const explainStarted = performance.now();
  const lost = fdpLost(mod, session);
  if (lost.error) return fail(id, lost.error);
  postMessage({type: 'lost', id, total: lost.total, dependencies: lost.dependencies, explainMs: performance.now() - explainStarted});
}

// Sends `limit` rows from `offset` (lost ones or all), each set capped at
// `names` names (0: all, for the downloads).
async function rows(message) {
  const mod = await loadModule();
  if (!session) return fail(message.id, 'not-checked');
  const page = fdpRows(mod, session, message.lostOnly, message.offset, message.limit, message.names);
  if (page.error) return fail(message.id, page.error);
  postMessage({type: 'rows', id: message.id, seq: message.seq, purpose: message.purpose,
    lostOnly: message.lostOnly, offset: message.offset, total: page.total, rows: page.rows});
}

async function trace(message) {
  const mod = await loadModule();
  if (!session) return fail(message.id, 'not-checked');
  const result = fdpExplain(mod, session, message.index, message.maxRows);
  if (result.error) return fail(message.id, result.error);
  postMessage({type: 'trace', id: message.id, seq: message.seq, trace: result});
}

// Checks `bytes` in a session of its own and computes the further answers
// about the decomposition: the page runs this in a worker of its own.
async function decomposition(message) {
  const mod = await loadModule();
  const started = performance.now();
  const checked = fdpCheck(mod, new Uint8Array(message.bytes));
  if (checked.error) return fail(message.id, checked.error);
  if (session) fdpEnd(mod, session);
  session = checked.session;
  const answers = fdpDecomposition(mod, session);
  if (answers.error) return fail(message.id, answers.error);
  postMessage({type: 'decomposition', id: message.id, answers, ms: performance.now() - started});
}

const kHandlers = {check: (m) => check(m.id, m.bytes, m.maxFindings), rows, trace, decomposition};

onmessage = (event) => {
  const message = event.data;
  kHandlers[message.type](message).catch((error) => {
    // An abort inside the module (such as memory exhausted beyond what can
    // be caught) leaves it unusable: start over with a fresh one next time.
    modulePromise = null;
    session = 0;
    const text = String(error && error.message ? error.message : error);
    const memory = /memory|Cannot enlarge|OOM|allocation/i.test(text);
    postMessage({type: 'error', id: message.id, failure: memory ? 'memory' : 'internal', detail: text});
  });
};
