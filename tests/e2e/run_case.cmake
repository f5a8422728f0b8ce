# Runs the tool on INPUT and compares the whole output file with EXPECTED.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

configure_file("${INPUT}" "${WORK}/input.txt" COPYONLY)
run_tool(input.txt output.txt)
expect_equal("exit status" "${RC}" "0")
expect_equal("standard output" "${STDOUT}" "")
expect_equal("standard error" "${STDERR}" "")
expect_same_file("${WORK}/output.txt" "${EXPECTED}")
expect_same_file("${WORK}/input.txt" "${INPUT}")
