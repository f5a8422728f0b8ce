# What a new user gets: the README's quick-start command as written, the tool
# built without GoogleTest, and the Linux packages (.tar.gz and .deb) with one
# top-level folder, stripped binaries, and a tool that runs once installed;
# the .deb must pass lintian without an error.
set -euo pipefail
source .ci/lib.sh
need_packages g++ make cmake libgtest-dev binutils dpkg-dev lintian

section() { echo "--- $* ($(date -u +%H:%M:%S))"; }
expected=tests/e2e/cases/worked.expected
scratch=$(mktemp -d)
trap 'rm -rf "${scratch}"' EXIT

# The quick start's first command, taken from the README itself: it builds,
# runs the example and shows the output file followed by a line end.
section "README quick start"
quick=$(sed -n '/^## Quick start/,/^## /p' README.md | grep -m 1 'examples/worked.txt worked.out')
echo "\$ ${quick}"
bash -c "${quick}" >"${scratch}/quick.txt"
cmp worked.out "${expected}"
{ cat "${expected}"; echo; } | cmp - <(tail -c "$(($(stat -c %s "${expected}") + 1))" "${scratch}/quick.txt")
echo "quick start: output file written and shown, prompt on its own line"

# Without the tests, GoogleTest is never looked for: find_package(GTest) is
# disabled, and CMake must report that setting as unused, which it does only
# when nothing called find_package(GTest).
section "tool without GoogleTest"
cmake -S . -B "${scratch}/no-tests" -DCMAKE_BUILD_TYPE=Release -DFDPRESERVE_BUILD_TESTS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"${scratch}/no-tests.log" 2>&1
if ! grep -A 3 'Manually-specified variables were not used' "${scratch}/no-tests.log" |
     grep -q CMAKE_DISABLE_FIND_PACKAGE_GTest; then
  cat "${scratch}/no-tests.log"
  echo "a configure without tests looked for GoogleTest" >&2
  exit 1
fi
cmake --build "${scratch}/no-tests" -j 2 >/dev/null
"${scratch}/no-tests/fdpreserve" examples/worked.txt "${scratch}/no-tests.out"
cmp "${scratch}/no-tests.out" "${expected}"
echo "built and ran without GoogleTest, which was never looked for"
if cmake -S . -B "${scratch}/gtest-missing" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"${scratch}/gtest-missing.log" 2>&1; then
  echo "a configure with tests but without GoogleTest succeeded" >&2
  exit 1
fi
grep -q 'FDPRESERVE_BUILD_TESTS=OFF' "${scratch}/gtest-missing.log"
echo "with tests but without GoogleTest, configure fails and says what to do"

section "Linux packages"
cmake --preset release >/dev/null
cmake --build --preset release -j 2 >/dev/null
cpack --preset release
cmake --preset deb >/dev/null
cmake --build --preset deb -j 2 >/dev/null
cpack --preset deb
tgz=$(ls build/release/fdpreserve-*.tar.gz)
deb=$(ls build/deb/fdpreserve_*.deb)

top=$(basename "${tgz}" .tar.gz)
listing=$(tar tzf "${tgz}")
echo "${tgz}:"; echo "${listing}"
for entry in bin/fdpreserve share/man/man1/fdpreserve.1.gz share/doc/fdpreserve/README.md \
    share/doc/fdpreserve/copyright share/doc/fdpreserve/changelog.gz \
    share/doc/fdpreserve/examples/worked.txt share/doc/fdpreserve/examples/lost.txt; do
  grep -qx "${top}/${entry}" <<<"${listing}" || { echo "${tgz} lacks ${top}/${entry}" >&2; exit 1; }
done
if grep -qv "^${top}/" <<<"${listing}"; then
  echo "${tgz} has entries outside ${top}/" >&2
  exit 1
fi

# Installs the .deb into a scratch root, as apt would into /, and runs the
# installed tool on the installed example that the manual page names.
dpkg-deb --info "${deb}"
dpkg-deb --contents "${deb}"
dpkg-deb --field "${deb}" Depends | grep -q 'libc6' || { echo "${deb} declares no dependency on libc6" >&2; exit 1; }
# Errors fail the step; warnings and notes are shown.
lintian --fail-on error --tag-display-limit 0 --info "${deb}"
echo "${deb}: lintian reports no error"
root=${scratch}/root
dpkg -x "${deb}" "${root}"
tar xzf "${tgz}" -C "${scratch}"
for program in "${root}/usr/bin/fdpreserve" "${scratch}/${top}/bin/fdpreserve"; do
  sections=$(readelf -S "${program}")
  if grep -q '\.symtab' <<<"${sections}"; then
    echo "${program} is not stripped" >&2
    exit 1
  fi
done
echo "installed programs are stripped"
[ -f "${root}/usr/share/man/man1/fdpreserve.1.gz" ] || { echo "${deb} lacks the manual page" >&2; exit 1; }
example=$(sed -n '/^\.SH EXAMPLE/,/^\.SH/p' doc/fdpreserve.1 | grep -m 1 -o '/usr/share/doc/fdpreserve/examples/[a-z]*\.txt')
"${root}/usr/bin/fdpreserve" "${root}${example}" "${scratch}/deb.out"
cmp "${scratch}/deb.out" "${expected}"
echo "${deb}: installed tool on ${example}: expected output"
