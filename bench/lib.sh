# Sourced by the benchmark scripts: where the shared material and the build
# are, and the one way the benchmark programs are built (Release, statically
# linked, tests off, the bench/ programs on), so that every script measures
# the same binaries.
#
# $FDPRESERVE_SHARED: the shared folder (default ../shared beside the project)
# $FDPRESERVE_BENCH_BUILD: the build folder (default build/bench)

bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_shared="${FDPRESERVE_SHARED:-${bench_root}/../shared}"
bench_build_dir="${FDPRESERVE_BENCH_BUILD:-${bench_root}/build/bench}"

# Builds the named targets (fdpreserve, fdpreserve_reference,
# fdpreserve_explain) into the build folder; the programs of bench/ land in
# its bench/ subfolder.
bench_build() {
  cmake -S "${bench_root}" -B "${bench_build_dir}" -DCMAKE_BUILD_TYPE=Release -DFDPRESERVE_STATIC_LINK=ON \
    -DFDPRESERVE_BUILD_TESTS=OFF -DFDPRESERVE_BUILD_BENCH=ON >/dev/null
  cmake --build "${bench_build_dir}" --target "$@" -j 2 >/dev/null
}

# Builds the echo-only floor from the shared folder into the build folder.
bench_build_floor() {
  local floor_src="${bench_shared}/bench/floor.cpp"
  if [[ ! -e "${floor_src}" ]]; then
    echo "bench: ${floor_src} not found; set FDPRESERVE_SHARED to the shared folder" >&2
    return 1
  fi
  g++ -O2 -std=c++17 -o "${bench_build_dir}/floor" "${floor_src}"
}
