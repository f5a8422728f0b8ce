# The whole test suite again under address and undefined-behaviour sanitizers.
set -euo pipefail
source .ci/lib.sh
# acl and attr: the tests compare ACLs and extended attributes of outputs.
need_packages g++ make cmake libgtest-dev acl attr
log=$(mktemp)
trap 'rm -f "${log}"' EXIT
cmake --workflow --preset sanitize 2>&1 | tee "${log}"
print_test_count "64-bit Linux suite under the sanitizers" "${log}"
