#!/usr/bin/env bash
# Large-input benchmark, not a test: generates a file of several hundred MB of
# short lines, a file whose schema line alone is 100 MB of distinct names and
# a file whose one schema line repeats one name (1 GB where the machine has
# the memory), runs the release binary on each under /usr/bin/time -v and
# prints wall time and peak memory relative to the input size. The tool holds
# the input in memory once and, on a line, only its distinct names besides,
# so peak memory should stay a small multiple of the input size.
#
# usage: bench/large_inputs.sh [MANY_LINES_MB [LONG_LINE_MB [REPEATED_MB]]]
#        (default 400 100, and 1024 with 4 GB of memory available, else a
#        quarter of what is available)
# Builds the tool as every benchmark does (bench/lib.sh) and needs GNU time
# (Debian package "time"). Inputs go to a temporary folder outside the
# repository, removed at the end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "${bench_root}"
many_mb="${1:-400}"
line_mb="${2:-100}"
available_mb=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
if [ "${available_mb}" -ge 4096 ]; then repeated_default=1024; else repeated_default=$((available_mb / 4)); fi
repeated_mb="${3:-${repeated_default}}"
bench_build fdpreserve
tool="${bench_build_dir}/fdpreserve"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/fdpreserve-large.XXXXXX")"
trap 'rm -rf "${work}"' EXIT

# Many short lines: 200 schemas over 5000 names, then dependencies of one to
# three names on each side until the file reaches the size.
awk -v bytes=$((many_mb * 1024 * 1024)) 'BEGIN {
  srand(1); n = 5000; size = 0
  for (s = 0; s < 200; s++) {
    line = ""
    for (k = 0; k < 25; k++) line = line (k ? ", " : "") "a" int(rand() * n)
    print line; size += length(line) + 1
  }
  print ""; size += 1
  while (size < bytes) {
    l = 1 + int(rand() * 3); r = 1 + int(rand() * 2); line = ""
    for (k = 0; k < l; k++) line = line (k ? ", " : "") "a" int(rand() * n)
    line = line " -> "
    for (k = 0; k < r; k++) line = line (k ? ", " : "") "a" int(rand() * n)
    print line; size += length(line) + 1
  }
}' >"${work}/many_lines.txt"

# One schema line of distinct names, then one dependency inside it.
awk -v bytes=$((line_mb * 1024 * 1024)) 'BEGIN {
  size = 0
  for (i = 0; size < bytes; i++) { s = (i ? "," : "") "n" i; printf "%s", s; size += length(s) }
  printf "\n\nn1 -> n2\n"
}' >"${work}/long_line.txt"

# One schema line repeating one name, then a dependency inside it: the echo
# and the parse must not keep anything per name written.
{
  # head closes the pipe once it has enough, which is no failure here.
  (set +o pipefail; yes 'Name,' | tr -d '\n' | head -c $((repeated_mb * 1024 * 1024)))
  printf '\n\nName -> Name\n'
} >"${work}/repeated_name.txt"

printf '%-16s %10s %10s %12s %14s %10s\n' input "size MB" "wall s" "peak RSS MB" "RSS / input" "exit"
for name in many_lines long_line repeated_name; do
  input="${work}/${name}.txt"
  status=0
  /usr/bin/time -v -o "${work}/${name}.time" "${tool}" "${input}" "${work}/${name}.out" || status=$?
  size=$(stat -c %s "${input}")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "${work}/${name}.time" |
    awk -F: '{ t = 0; for (i = 1; i <= NF; i++) t = t * 60 + $i; printf "%.2f", t }')
  rss_kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "${work}/${name}.time")
  awk -v name="${name}" -v size="${size}" -v wall="${wall}" -v rss="${rss_kb}" -v status="${status}" 'BEGIN {
    printf "%-16s %10.1f %10s %12.1f %14.2f %10s\n", name, size / 1048576, wall, rss / 1024, rss * 1024 / size, status
  }'
  [ "${status}" -eq 0 ] && printf '%-16s verdict: %s\n' "" "$(tail -c 20 "${work}/${name}.out" | tr -d '\r' | tail -n 1)"
done
