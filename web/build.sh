#!/usr/bin/env bash
# Builds the page: the WebAssembly module with Debian's emscripten through the
# wasm preset, and the static files beside it, into build/wasm/site/.
#
#   web/build.sh           build only
#   web/build.sh --serve   build, then serve the site on http://127.0.0.1:8080/
#                          (PORT=... for another port) until Ctrl-C
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "${root}"

if ! command -v emcmake >/dev/null 2>&1; then
  echo "web/build.sh: emcmake not found; install Debian's emscripten (apt-get install -y emscripten cmake nodejs)" >&2
  exit 1
fi

# emscripten's JavaScript tools find acorn and the like in Debian's node
# module folder.
export NODE_PATH=/usr/share/nodejs
# emcmake would set the emulator to node with --experimental-wasm-threads,
# which node 20 rejects; 3.1.6's loader also needs fetch() off under node.
emcmake cmake --preset wasm "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build --preset wasm -j 2
echo "site: ${root}/build/wasm/site"

if [[ "${1:-}" == "--serve" ]]; then
  exec node web/tests/serve.mjs build/wasm/site "${PORT:-8080}"
fi
