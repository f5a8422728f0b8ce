# Windows: cross-builds the tool with mingw-w64, runs the whole test suite
# under wine, checks that Linux and Windows write the same bytes for every
# fixture, and builds the release packages (.zip for Windows, .tar.gz for
# Linux).
#
# The release build is 32-bit. Its tests run under wine32 where the machine
# can run 32-bit programs at all; on a kernel that refuses 32-bit executables
# (wine32 then fails at once), the same sources are built for 64-bit Windows
# and the suite runs under wine64 instead, so the Windows code paths (wide
# arguments, _wfopen, console output, same-file checks) are still exercised.
set -euo pipefail
source .ci/lib.sh
export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
fi
need_packages g++ cmake libgtest-dev googletest \
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
  wine wine64 wine32:i386

section() { echo "--- $* ($(date -u +%H:%M:%S))"; }

# Fails unless the .exe imports only DLLs that every Windows has.
check_imports() {
  local exe=$1 objdump=$2 dlls
  dlls=$("${objdump}" -p "${exe}" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
  echo "${exe} imports: ${dlls}"
  for dll in ${dlls}; do
    case "${dll}" in
      kernel32.dll|msvcrt.dll|user32.dll|advapi32.dll|shell32.dll|ws2_32.dll) ;;
      *) echo "${exe} needs ${dll}, which Windows does not ship" >&2; exit 1 ;;
    esac
  done
}

section "32-bit Windows build"
cmake --preset windows
cmake --build --preset windows -j 2
check_imports build/windows/fdpreserve.exe i686-w64-mingw32-objdump
check_imports build/windows/tests/fdpreserve_tests.exe i686-w64-mingw32-objdump

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# Probes whether wine runs the 32-bit build: its --version must print.
preset=windows64
probe_prefix=$(mktemp -d)
if version=$(WINEPREFIX=${probe_prefix} timeout 120 wine build/windows/fdpreserve.exe --version 2>/dev/null) &&
   [ "${version}" = "fdpreserve $(sed -n 's/^project(fdpreserve VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]; then
  preset=windows
fi
WINEPREFIX=${probe_prefix} wineserver -k 2>/dev/null || true
rm -rf "${probe_prefix}"
if [ "${preset}" = windows ]; then
  echo "wine runs the 32-bit build: testing it"
else
  echo "wine cannot run 32-bit programs on this machine: testing the 64-bit build under wine64"
  section "64-bit Windows build"
  cmake --preset windows64
  cmake --build --preset windows64 -j 2
  check_imports build/windows64/fdpreserve.exe x86_64-w64-mingw32-objdump
fi
build=build/${preset}
emulator=$(sed -n 's/^FDPRESERVE_WINE:FILEPATH=//p' "${build}/CMakeCache.txt")
tool=${build}/fdpreserve.exe

# One wine server and one booted prefix for the whole run: without them every
# test would start a server and set up the prefix again.
section "wine prefix"
export WINEPREFIX=${PWD}/${build}/wine
rm -rf "${WINEPREFIX}"
mkdir -p "${WINEPREFIX}"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1
"${emulator}" wineboot -i </dev/null >/dev/null 2>&1

# wine must pass failures through: a program that silently exits 0 would make
# every test look green.
section "wine reports failures"
status=0
"${emulator}" "${tool}" </dev/null >/dev/null 2>&1 || status=$?
if [ "${status}" != 2 ]; then
  echo "the tool without arguments exited ${status} under wine, expected 2" >&2
  exit 1
fi
if [ -z "$("${emulator}" "${build}/tests/fdpreserve_tests.exe" --gtest_list_tests)" ]; then
  echo "the unit tests listed nothing under wine" >&2
  exit 1
fi
if cmake "-DTOOL=${tool}" "-DEMULATOR=${emulator}" -DINPUT=tests/e2e/cases/lost.in \
     -DEXPECTED=tests/e2e/cases/worked.expected "-DWORK=${PWD}/${build}/wrong-expectation" \
     -P tests/e2e/run_case.cmake >/dev/null 2>&1; then
  echo "an end-to-end test with a wrong expected output passed under wine" >&2
  exit 1
fi

section "tests under wine"
ctest --preset "${preset}"

# The output file is the same bytes on every platform.
section "Linux and Windows outputs"
if [ ! -x build/release/fdpreserve ]; then
  cmake --preset release
  cmake --build --preset release -j 2
fi
compare=$(mktemp -d)
for input in tests/e2e/cases/*.in; do
  name=$(basename "${input}" .in)
  build/release/fdpreserve "${input}" "${compare}/${name}.linux"
  "${emulator}" "${tool}" "${input}" "${compare}/${name}.windows"
  cmp "${compare}/${name}.linux" "${compare}/${name}.windows"
  cmp "${compare}/${name}.linux" "tests/e2e/cases/${name}.expected"
  echo "${name}: identical"
done
rm -rf "${compare}"

section "packages"
cmake --preset release
cpack --preset release
cpack --preset windows
zip=$(ls build/windows/fdpreserve-*.zip)
listing=$(cmake -E tar tf "${zip}")
echo "${zip}:"; echo "${listing}"
for entry in fdpreserve.exe README.md examples/worked.txt examples/lost.txt; do
  grep -qx "${entry}" <<<"${listing}" || { echo "${zip} lacks ${entry}" >&2; exit 1; }
done
tgz=$(ls build/release/fdpreserve-*.tar.gz)
listing=$(tar tzf "${tgz}")
echo "${tgz}:"; echo "${listing}"
for entry in bin/fdpreserve share/man/man1/fdpreserve.1 share/doc/fdpreserve/README.md; do
  grep -qx "${entry}" <<<"${listing}" || { echo "${tgz} lacks ${entry}" >&2; exit 1; }
done
