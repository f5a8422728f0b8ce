#!/usr/bin/env bash
# Cost of the explanations against the verdict on the largest generated
# workloads: builds bench/explain_main.cpp (bench/lib.sh), generates the
# inputs with the shared workload generator and prints a Markdown table of
# in-process medians (reading and parsing excluded).
#
#   bench/explanation.sh [REPEATS]     (default 3)
#
# The generator comes from ../shared beside the project or $FDPRESERVE_SHARED;
# the build goes to build/bench, or $FDPRESERVE_BENCH_BUILD.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
shared="${bench_shared}"
build="${bench_build_dir}"
repeats="${1:-3}"
gen="${shared}/bench/gen_perf.py"
[[ -e "${gen}" ]] || { echo "bench: ${gen} not found; set FDPRESERVE_SHARED" >&2; exit 1; }

bench_build fdpreserve_explain

work="$(mktemp -d)"
trap 'rm -rf "${work}"' EXIT
echo "| workload | deps | lost | verdict | lost list | ratio | trace of the first lost (steps) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
# "minus K" drops the first K schemas: many dependencies are then lost, each
# one needing its own full Z-growth, unlike the verdict, which stops at the
# first.
for workload in "derivedbad 1000000 100 30" "derived 1000000 100 30" "embedded 1000000" "chain 100000" \
    "derived 10000 100 30 minus 3" "derived 30000 100 30 minus 3" "derived 100000 100 30 minus 3"; do
  if [[ "${workload}" == *" minus "* ]]; then
    python3 "${gen}" ${workload% minus *} | sed "1,${workload##* minus }d" >"${work}/input.txt"
  else
    python3 "${gen}" ${workload} >"${work}/input.txt"
  fi
  read -r _ deps _ _ _ lost _ verdict _ explain _ trace _ steps < <("${build}/bench/fdpreserve_explain" "${work}/input.txt" "${repeats}")
  ratio=$(awk -v a="${explain}" -v b="${verdict}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  trace_cell="-"
  [[ "${lost}" != 0 ]] && trace_cell="$(printf '%.1f ms (%s)' "${trace}" "${steps}")"
  printf '| %s | %s | %s | %.1f ms | %.1f ms | %s× | %s |\n' "${workload}" "${deps}" "${lost}" "${verdict}" "${explain}" \
    "${ratio}" "${trace_cell}"
done
