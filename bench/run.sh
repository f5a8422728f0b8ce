#!/usr/bin/env bash
# Benchmark of fdpreserve: builds the tool, the reference program and the plain
# program (the textbook Z-growth alone) in Release mode and the echo-only
# floor, runs them on generated and real workloads (bench/bench.py), prints
# Markdown tables and draws the log-log charts. The structured worst cases
# come from the shared gen_hard.py.
#
#   bench/run.sh            full run (about 25 minutes on 2 cores); writes the
#                           table and chart to bench/results/
#   bench/run.sh --quick    small inputs only, to test the driver (a minute);
#                           results stay in the build folder
#   bench/run.sh --weak     only the inputs past each shortcut (bench/gen_weak.py,
#                           about 10 minutes); writes bench/results/weak_families.md
#
# Further options go to bench/bench.py (--repeats N, --seeds 1,2,3,
# --ref-timeout S, ...). The workload generator, the floor and the real
# workloads come from the shared folder beside the project, ../shared, or from
# $FDPRESERVE_SHARED. The build goes to build/bench, or $FDPRESERVE_BENCH_BUILD.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
root="${bench_root}"
shared="${bench_shared}"
build="${bench_build_dir}"

quick=0
weak_only=0
driver_args=()
for arg in "$@"; do
  case "${arg}" in
    --quick) quick=1; driver_args+=("${arg}") ;;
    --weak) weak_only=1 ;;
    *) driver_args+=("${arg}") ;;
  esac
done
[[ "${weak_only}" == 1 ]] && driver_args+=(--sets weak)

gen="${shared}/bench/gen_perf.py"
hard_gen="${shared}/bench/gen_hard.py"
floor_src="${shared}/bench/floor.cpp"
data="${shared}/data/fd-workloads"
for need in "${gen}" "${hard_gen}" "${floor_src}" "${data}"; do
  if [[ ! -e "${need}" ]]; then
    echo "bench: ${need} not found; set FDPRESERVE_SHARED to the shared folder" >&2
    exit 1
  fi
done

# Installs the Debian packages named when one of the commands is missing and
# we may; returns non-zero when a command is still missing.
apt_updated=0
ensure() {
  local command="$1"; shift
  command -v "${command}" >/dev/null 2>&1 && return 0
  if [[ "$(id -u)" == 0 ]] && command -v apt-get >/dev/null 2>&1; then
    if [[ "${apt_updated}" == 0 ]]; then
      DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null && apt_updated=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null || true
  fi
  command -v "${command}" >/dev/null 2>&1
}

for pair in cmake:cmake g++:g++ python3:python3 /usr/bin/time:time; do
  if ! ensure "${pair%%:*}" "${pair#*:}"; then
    echo "bench: ${pair%%:*} is missing (Debian package ${pair#*:})" >&2
    exit 1
  fi
done
have_gnuplot=1
ensure gnuplot gnuplot-nox || have_gnuplot=0

echo "== building in ${build}" >&2
bench_build fdpreserve fdpreserve_reference fdpreserve_explain fdpreserve_work fdpreserve_plain
bench_build_floor

if [[ "${quick}" == 1 ]]; then
  work="${build}/quick"
else
  work="${build}/full"
fi
status=0
python3 "${root}/bench/bench.py" \
  --tool "${build}/fdpreserve" \
  --reference "${build}/bench/fdpreserve_reference" \
  --floor "${build}/floor" \
  --gen "${gen}" --hard-gen "${hard_gen}" --data "${data}" --worked "${root}/examples/worked.txt" \
  --weak-gen "${root}/bench/gen_weak.py" --explain "${build}/bench/fdpreserve_explain" \
  --work-counter "${build}/bench/fdpreserve_work" --plain "${build}/bench/fdpreserve_plain" \
  --work "${work}" "${driver_args[@]}" || status=$?

results="${work}/results"
if [[ "${weak_only}" == 1 ]]; then
  if [[ "${quick}" == 0 ]]; then
    mkdir -p "${root}/bench/results"
    {
      echo "# Inputs just past each shortcut of the engine"
      echo
      echo "Produced by \`bench/run.sh --weak\` (see the Performance section of the top-level README)."
      echo "The machine is shared and noisy: read medians and ratios, not single times."
      echo
      cat "${results}/weak.md"
    } > "${root}/bench/results/weak_families.md"
    echo "== published to bench/results/weak_families.md" >&2
  fi
  exit "${status}"
fi
if [[ "${have_gnuplot}" == 1 ]]; then
  gnuplot -e "datafile='${results}/time_vs_deps.dat'; outfile='${results}/time_vs_deps.png'" \
    "${root}/bench/time_vs_deps.gp"
  gnuplot -e "datafile='${results}/hard_shapes.dat'; outfile='${results}/hard_shapes.png'" \
    "${root}/bench/hard_shapes.gp"
  echo "== charts: ${results}/time_vs_deps.png, ${results}/hard_shapes.png" >&2
else
  echo "bench: gnuplot not available (Debian package gnuplot-nox); no chart drawn" >&2
fi

if [[ "${quick}" == 0 ]]; then
  published="${root}/bench/results"
  mkdir -p "${published}"
  {
    echo "# Benchmark results"
    echo
    echo "Produced by \`bench/run.sh\` (see the Performance section of the top-level README)."
    echo "The machine is shared and noisy: read medians and ratios, not single times."
    echo
    cat "${results}/results.md"
    if [[ -f "${results}/time_vs_deps.png" ]]; then
      echo
      echo "### Wall time against number of dependencies"
      echo
      echo "![wall time against number of dependencies, log-log](time_vs_deps.png)"
    fi
    if [[ -f "${results}/hard_shapes.png" ]]; then
      echo
      echo "### Structured worst cases: wall time against lines"
      echo
      echo "![structured worst cases, wall time against lines, log-log](hard_shapes.png)"
    fi
  } > "${published}/README.md"
  cp "${results}/time_vs_deps.dat" "${results}/hard_shapes.dat" "${published}/"
  if [[ -f "${results}/weak.md" ]]; then
    {
      echo "# Inputs just past each shortcut of the engine"
      echo
      echo "Produced by \`bench/run.sh\` (see the Performance section of the top-level README)."
      echo "The machine is shared and noisy: read medians and ratios, not single times."
      echo
      cat "${results}/weak.md"
    } > "${published}/weak_families.md"
  fi
  for chart in time_vs_deps.png hard_shapes.png; do
    [[ -f "${results}/${chart}" ]] && cp "${results}/${chart}" "${published}/"
  done
  echo "== published to bench/results/" >&2
fi
exit "${status}"
