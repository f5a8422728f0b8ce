# Sourced by the CI steps: installs missing Debian packages, and tells whether
# this machine runs 32-bit x86 programs.

# Another package manager (an unattended upgrade, a second install) may hold
# dpkg's lock; apt-get waits for it this long instead of failing at once.
apt_lock_timeout=900

need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get -o DPkg::Lock::Timeout="${apt_lock_timeout}" update -qq
    apt-get -o DPkg::Lock::Timeout="${apt_lock_timeout}" install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Succeeds when the kernel runs a static 32-bit program: one is built with
# gcc -m32 (package gcc-multilib) and must exit with the status it was
# written to return. This decides how 32-bit builds are tested, so a probe
# that merely fails to start never passes.
kernel_runs_32bit() {
  local dir status=0
  dir=$(mktemp -d)
  printf 'int main(void) { return sizeof(void *) == 4 ? 42 : 1; }\n' >"${dir}/probe.c"
  if ! gcc -m32 -static -o "${dir}/probe" "${dir}/probe.c"; then
    echo "cannot build the 32-bit probe: is gcc-multilib installed?" >&2
    exit 1
  fi
  "${dir}/probe" 2>/dev/null || status=$?
  rm -rf "${dir}"
  [ "${status}" = 42 ]
}

# Prints ctest's summary line ("100% tests passed, 0 tests failed out of N")
# from a saved log, prefixed with what ran; .ci/run repeats these lines at the
# end of the log (from the file named by FDPRESERVE_CI_SUMMARY).
print_test_count() {
  local what=$1 log=$2 line
  line="${what}: $(grep -E '^[0-9]+% tests passed' "${log}" | tail -n 1)"
  echo "${line}"
  if [ -n "${FDPRESERVE_CI_SUMMARY:-}" ]; then
    echo "${line}" >>"${FDPRESERVE_CI_SUMMARY}"
  fi
}
