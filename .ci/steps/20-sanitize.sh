# The whole test suite again under address and undefined-behaviour sanitizers.
set -euo pipefail
source .ci/lib.sh
need_packages g++ make cmake libgtest-dev
cmake --workflow --preset sanitize
