// Static file server for the built site on 127.0.0.1, with the content types
// a browser needs for the module (application/wasm). Used by the browser
// tests and by `web/build.sh --serve`.
//   node web/tests/serve.mjs SITE_DIR [PORT]   (port 0: any free port)
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Starts serving `root` on 127.0.0.1:`port`; resolves to the server.
export function serve(root, port = 0) {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    let relative;
    try {
      relative = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname);
    } catch {
      // A malformed escape such as /%E0%A4%A names no file.
      response.writeHead(400, {'content-type': 'text/plain'});
      response.end('bad request');
      return;
    }
    const file = path.join(base, path.normalize(relative));
    if (!file.startsWith(base + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, {'content-type': 'text/plain'});
      response.end('not found');
      return;
    }
    response.writeHead(200, {
      'content-type': kTypes[path.extname(file)] || 'application/octet-stream',
      'cache-control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const server = await serve(process.argv[2] || '.', Number(process.argv[3] || 8080));
  console.log(`serving ${path.resolve(process.argv[2] || '.')} on http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
}
