# Running out of memory: with its address space capped (ulimit -v), the tool
# runs a small input but not a big one, and for the big one prints one line,
# exits 1 and leaves the output file as it was. This is the path a 32-bit
# build takes on an input too big for its 4 GB. Needs a POSIX shell; expects
# what common.cmake needs.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

# Far above what the tool needs to start and run a small input, far
# below what a 16 MB input needs (about four times its size).
set(cap_kb 32768)

file(WRITE "${WORK}/small.txt" "A, B\nB, C\n\nA -> C\n")
run_shell("ulimit -v ${cap_kb} && exec \"$TOOL\" small.txt small.out")
expect_equal("small input under the cap: exit status" "${RC}" "0")
expect_equal("small input under the cap: standard error" "${STDERR}" "")

string(REPEAT "Name1, Name2, Name3 -> Name4, Name5\n" 480000 dependencies)
file(WRITE "${WORK}/big.txt" "Name1, Name2, Name3\nName4, Name5\n\n${dependencies}")
set(precious "keep me\n")
file(WRITE "${WORK}/big.out" "${precious}")
run_shell("ulimit -v ${cap_kb} && exec \"$TOOL\" big.txt big.out")
expect_equal("big input under the cap: exit status" "${RC}" "1")
expect_equal("big input under the cap: standard output" "${STDOUT}" "")
expect_equal("big input under the cap: standard error" "${STDERR}" "fdpreserve: big.txt: not enough memory\n")
file(READ "${WORK}/big.out" now)
expect_equal("output after running out of memory" "${now}" "${precious}")
file(REMOVE "${WORK}/big.txt")
