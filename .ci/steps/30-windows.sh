# Windows: cross-builds the tool with mingw-w64, runs the whole test suite
# under wine, checks that Linux and Windows write the same bytes for every
# fixture, and builds the .zip for Windows.
#
# The shipped program is the 32-bit build, so its suite runs under wine32
# wherever the kernel runs 32-bit programs, and the step fails if wine cannot
# run it there. Only on a kernel that refuses 32-bit executables (decided by a
# native gcc -m32 program, not by wine) are the same sources built for 64-bit
# Windows and tested under wine64 instead, so that the Windows code paths
# (wide arguments, _wfopen, console output, same-file checks) are still
# exercised; the log says which of the two ran.
set -euo pipefail
source .ci/lib.sh
export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get -o DPkg::Lock::Timeout="${apt_lock_timeout}" update -qq
fi
need_packages g++ gcc-multilib make cmake libgtest-dev googletest \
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
# Without the flag 64-bit Windows gives the 32-bit tool 2 GB instead of 4 GB.
# (The header goes to a variable first: grep -q would stop reading early, and
# objdump's broken pipe would fail the pipeline.)
header=$(i686-w64-mingw32-objdump -p build/windows/fdpreserve.exe)
if ! grep -q 'large address aware' <<<"${header}"; then
  echo "build/windows/fdpreserve.exe is not linked --large-address-aware" >&2
  exit 1
fi
echo "build/windows/fdpreserve.exe: large address aware"

if kernel_runs_32bit; then
  preset=windows
  ran="32-bit build under wine32"
  echo "this kernel runs 32-bit programs: testing the shipped 32-bit build under wine32"
else
  preset=windows64
  ran="64-bit build under wine64 (FALLBACK: this kernel refuses 32-bit programs; the 32-bit .exe was not run)"
  echo "this kernel refuses 32-bit programs: testing the 64-bit build under wine64 instead" \
    "(FALLBACK: the shipped 32-bit .exe is not run here)"
  section "64-bit Windows build"
  cmake --preset windows64
  cmake --build --preset windows64 -j 2
  check_imports build/windows64/fdpreserve.exe x86_64-w64-mingw32-objdump
fi
build=build/${preset}
emulator=$(sed -n 's/^FDPRESERVE_WINE:FILEPATH=//p' "${build}/CMakeCache.txt")
tool=${build}/fdpreserve.exe
if [ -z "${emulator}" ]; then
  echo "${build} found no wine to run its tests with" >&2
  exit 1
fi

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

# One wine server and one booted prefix for the whole run: without them every
# test would start a server and set up the prefix again.
section "wine prefix"
export WINEPREFIX=${PWD}/${build}/wine
rm -rf "${WINEPREFIX}"
mkdir -p "${WINEPREFIX}"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1
"${emulator}" wineboot -i </dev/null >/dev/null 2>&1

# The tool must run under wine at all: a program that prints its version ran.
# Console lines end in CR LF under wine, so the CR goes before comparing.
section "wine runs the tool"
expected="fdpreserve $(sed -n 's/^project(fdpreserve VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
version=$("${emulator}" "${tool}" --version </dev/null 2>&1 | tr -d '\r') || true
if [ "${version}" != "${expected}" ]; then
  echo "wine cannot run ${tool}: --version printed [${version}], expected [${expected}]" >&2
  exit 1
fi
echo "${tool} --version: ${version}"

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

section "tests under wine: ${ran}"
log=${build}/ctest.log
ctest --preset "${preset}" 2>&1 | tee "${log}"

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

# The .zip unpacks into one folder named like the archive.
section "Windows package"
cpack --preset windows
zip=$(ls build/windows/fdpreserve-*.zip)
top=$(basename "${zip}" .zip)
listing=$(cmake -E tar tf "${zip}")
echo "${zip}:"; echo "${listing}"
for entry in fdpreserve.exe README.md examples/worked.txt examples/lost.txt; do
  grep -qx "${top}/${entry}" <<<"${listing}" || { echo "${zip} lacks ${top}/${entry}" >&2; exit 1; }
done
if grep -qv "^${top}/" <<<"${listing}"; then
  echo "${zip} has entries outside ${top}/" >&2
  exit 1
fi

unpacked=$(mktemp -d)
cmake -E chdir "${unpacked}" cmake -E tar xf "${PWD}/${zip}"
symbols=$(i686-w64-mingw32-objdump -t "${unpacked}/${top}/fdpreserve.exe")
rm -rf "${unpacked}"
if ! grep -q 'no symbols' <<<"${symbols}"; then
  echo "${zip} holds an unstripped fdpreserve.exe" >&2
  exit 1
fi
echo "${zip}: fdpreserve.exe is stripped"

print_test_count "Windows suite, ${ran}" "${log}"
