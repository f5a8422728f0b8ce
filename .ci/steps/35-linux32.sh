# The whole test suite built for 32-bit Linux (g++ -m32, static): 32-bit
# size_t and a 4 GB address space, as the shipped 32-bit Windows program has,
# on any machine. It runs natively where the kernel runs 32-bit programs and
# under qemu-i386 where it does not; the log says which.
set -euo pipefail
source .ci/lib.sh
need_packages g++ gcc-multilib g++-multilib make cmake googletest

if kernel_runs_32bit; then
  preset=linux32
  ran="natively"
else
  need_packages qemu-user
  preset=linux32-qemu
  ran="under qemu-i386 (this kernel refuses 32-bit programs)"
fi
echo "32-bit Linux suite runs ${ran}"

cmake --preset "${preset}"
cmake --build --preset "${preset}" -j 2
for program in fdpreserve tests/fdpreserve_tests; do
  class=$(readelf -h "build/${preset}/${program}" | sed -n 's/^ *Class: *//p')
  echo "build/${preset}/${program}: ${class}"
  [ "${class}" = ELF32 ] || { echo "build/${preset}/${program} is not a 32-bit program" >&2; exit 1; }
done

log=build/${preset}/ctest.log
ctest --preset "${preset}" 2>&1 | tee "${log}"
print_test_count "32-bit Linux suite, run ${ran}" "${log}"
