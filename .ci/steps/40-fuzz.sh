# Fuzzing: builds the libFuzzer targets with clang under address and
# undefined-behaviour sanitizers and runs each for a bounded time from the
# seed inputs; then builds the same targets with g++ and the replay driver and
# runs them over the seeds. Any crash, sanitizer report, leak or timeout fails.
set -euo pipefail
source .ci/lib.sh
need_packages g++ make cmake clang-14 libclang-rt-14-dev
fuzz_seconds="${FDPRESERVE_FUZZ_SECONDS:-60}"

cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
mkdir -p "${work}/seeds"
cp examples/*.txt tests/e2e/cases/*.in "${work}/seeds/"

# max_len: the reader and the engine target (whose oracle is the plain
# growth) are fast enough for long inputs; the explanation target caps
# itself at 128 bytes because its reference is not.
# $fuzz_build names another build of the targets (default build/fuzz), and
# $fuzz_label the run in the logs (default the target's name).
run_fuzzer() {
  local target="$1" max_len="$2" seeds="${3:-${work}/seeds}"
  local name="${fuzz_label:-$1}"
  mkdir -p "${work}/${name}-corpus" "${work}/${name}-artifacts"
  echo "--- ${name}: ${fuzz_seconds} s"
  if ! "${fuzz_build:-build/fuzz}/fuzz/${target}" -max_total_time="${fuzz_seconds}" -max_len="${max_len}" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="${work}/${name}-artifacts/" \
      "${work}/${name}-corpus" "${seeds}" >"${work}/${name}.log" 2>&1; then
    tail -n 60 "${work}/${name}.log"
    for artifact in "${work}/${name}-artifacts"/*; do
      [ -e "${artifact}" ] || continue
      echo "--- finding ${artifact##*/} (base64):"
      base64 "${artifact}"
    done
    echo "${name}: finding (see above)" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss_mb' "${work}/${name}.log"
}
run_fuzzer reader_fuzzer 4096
run_fuzzer engine_fuzzer 4096
# The engine target again without AddressSanitizer (undefined-behaviour
# checks only): several times the inputs a second, so the build for long
# campaigns; the run above keeps the memory checks.
cmake --preset fuzz-fast
cmake --build --preset fuzz-fast --target engine_fuzzer -j "$(nproc)"
fuzz_build=build/fuzz-fast fuzz_label=engine_fuzzer-without-asan run_fuzzer engine_fuzzer 4096
run_fuzzer explanation_fuzzer 128
run_fuzzer decomposition_fuzzer 128

# The performance fuzzer starts from the committed corpus of slow inputs and
# keeps what raises some work count per byte; it aborts if the engine's work
# ever leaves its bound. Its five slowest finds are listed (work per byte,
# engine work, plain work, bytes), to be added to fuzz/corpus/perf by hand.
perf_seconds="${FDPRESERVE_PERF_FUZZ_SECONDS:-120}"
fuzz_seconds="${perf_seconds}" run_fuzzer perf_fuzzer 16384 fuzz/corpus/perf
echo "--- perf_fuzzer: slowest finds"
for input in "${work}/perf_fuzzer-corpus"/*; do
  [ -e "${input}" ] || continue
  echo "$(FDPRESERVE_PERF_REPORT=1 build/fuzz/fuzz/perf_fuzzer -runs=1 "${input}" 2>/dev/null | tail -n 1) ${input##*/}"
done > "${work}/perf_fuzzer-report.txt"
sort -g -r "${work}/perf_fuzzer-report.txt" | sed -n 1,5p  # sed reads to the end: no SIGPIPE for sort under pipefail
# ... and the five whose engine work is highest against the plain path's
# (the race keeps it under twice on inputs of this size).
echo "--- perf_fuzzer: highest engine work against the plain path's (ratio first)"
awk '$3 > 0 { printf "%.3f %s\n", $2 / $3, $0 }' "${work}/perf_fuzzer-report.txt" | sort -g -r | sed -n 1,5p

cmake --workflow --preset fuzz-replay
