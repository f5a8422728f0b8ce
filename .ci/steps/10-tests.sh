# The README's test command: release build, unit and end-to-end tests.
set -euo pipefail
source .ci/lib.sh
need_packages g++ make cmake libgtest-dev
cmake --workflow --preset test
