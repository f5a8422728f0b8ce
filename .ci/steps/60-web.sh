# Browser: builds the WebAssembly module and the page with Debian's
# emscripten, runs the module on the end-to-end fixtures under node, then the
# page's tests in Debian's chromium driven by playwright-core (from the
# committed lock file; it never downloads a browser), comparing the page's
# downloads with the native tool's output files.
set -euo pipefail
source .ci/lib.sh
need_packages g++ cmake libgtest-dev emscripten chromium
# node and npm may come from another source than Debian's packages: install
# them only when missing, since Debian's npm conflicts with such a node.
command -v node >/dev/null 2>&1 || need_packages nodejs
command -v npm >/dev/null 2>&1 || need_packages npm

section() { echo "--- $* ($(date -u +%H:%M:%S))"; }

section "native tool"
cmake --preset release >/dev/null
cmake --build --preset release -j 2 --target fdpreserve

section "WebAssembly module and site"
web/build.sh
wasm=build/wasm/site/fdpreserve_web.wasm
echo "${wasm}: $(stat -c %s "${wasm}") bytes, $(gzip -9 -c "${wasm}" | wc -c) gzipped"

section "module on the fixtures (node)"
# 3.1.6's loader reads the .wasm with fetch() under node unless it is off;
# only this command gets the flag, since playwright-core needs fetch().
NODE_PATH=/usr/share/nodejs node --no-experimental-fetch web/tests/module_cases.mjs build/wasm/site tests/e2e/cases

section "page in chromium"
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error && npm test) </dev/null
