// The page's worker: runs the WebAssembly module off the main thread, so the
// page stays responsive on large inputs. One session (the last input
// checked) is kept for the traces asked for later.
'use strict';
importScripts('fdpreserve_web.js', 'session.js');

const kLostRows = 100;
const kTraceSteps = 500;

let modulePromise = null;
let session = 0;

function loadModule() {
  if (!modulePromise) modulePromise = createFdpreserve();
  return modulePromise;
}

async function check(id, bytes) {
  const mod = await loadModule();
  if (session) {
    fdpEnd(mod, session);
    session = 0;
  }
  const started = performance.now();
  const result = fdpCheck(mod, new Uint8Array(bytes));
  const checkMs = performance.now() - started;
  if (result.error) {
    postMessage({type: 'error', id, message: result.error});
    return;
  }
  session = result.session;
  const output = result.output.buffer;
  postMessage({type: 'result', id, preserved: result.preserved, output, checkMs}, [output]);
  if (result.preserved) return;
  const explainStarted = performance.now();
  const lost = fdpLost(mod, session, kLostRows);
  const explainMs = performance.now() - explainStarted;
  if (lost.error) {
    postMessage({type: 'error', id, message: lost.error});
  } else {
    postMessage({type: 'lost', id, total: lost.total, rows: lost.rows, explainMs});
  }
}

async function trace(id, index) {
  const mod = await loadModule();
  const result = session ? fdpTrace(mod, session, index, kTraceSteps) : {error: 'Check the input first.'};
  if (result.error) {
    postMessage({type: 'error', id, message: result.error});
  } else {
    postMessage({type: 'trace', id, trace: result});
  }
}

onmessage = (event) => {
  const message = event.data;
  const run = message.type === 'check' ? check(message.id, message.bytes) : trace(message.id, message.index);
  run.catch((error) => {
    // An abort inside the module (such as memory exhausted beyond what can
    // be caught) leaves it unusable: start over with a fresh one next time.
    modulePromise = null;
    session = 0;
    const text = String(error && error.message ? error.message : error);
    const memory = /memory|Cannot enlarge|OOM|allocation/i.test(text);
    postMessage({
      type: 'error',
      id: message.id,
      message: memory ? 'Not enough memory for this input in the browser.' : `The check failed: ${text}`,
    });
  });
};
