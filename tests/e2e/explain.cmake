# Runs the tool with --explain on INPUT: the output file must hold the same
# bytes as without the option (EXPECTED), standard output the report
# (REPORT), and the exit status must be the same.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

configure_file("${INPUT}" "${WORK}/input.txt" COPYONLY)
run_tool(--explain input.txt output.txt)
expect_equal("exit status" "${RC}" "0")
expect_equal("standard error" "${STDERR}" "")
expect_same_file("${WORK}/output.txt" "${EXPECTED}")
expect_same_file("${WORK}/input.txt" "${INPUT}")
# A Windows program writes its text lines to standard output with CR LF.
string(REPLACE "\r\n" "\n" report "${STDOUT}")
file(WRITE "${WORK}/report.txt" "${report}")
expect_same_file("${WORK}/report.txt" "${REPORT}")

# Without the option the same output file, and nothing on standard output.
run_tool(input.txt plain.txt)
expect_equal("exit status without --explain" "${RC}" "0")
expect_equal("standard output without --explain" "${STDOUT}" "")
expect_same_file("${WORK}/plain.txt" "${EXPECTED}")

# A failure is reported as before, and explains nothing.
run_tool(--explain missing.txt output.txt)
expect_equal("exit status for a missing input" "${RC}" "1")
expect_equal("standard output for a missing input" "${STDOUT}" "")
expect_same_file("${WORK}/output.txt" "${EXPECTED}")
