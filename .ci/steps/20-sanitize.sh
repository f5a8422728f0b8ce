# The whole test suite again under address and undefined-behaviour sanitizers.
set -euo pipefail
source .ci/lib.sh
need_packages g++ make cmake libgtest-dev
log=$(mktemp)
trap 'rm -f "${log}"' EXIT
cmake --workflow --preset sanitize 2>&1 | tee "${log}"
print_test_count "64-bit Linux suite under the sanitizers" "${log}"
