# Non-ASCII letters and spaces in file and folder names: the tool must open,
# write and name them in messages exactly as given, on every platform. Under
# wine the arguments are decoded from the locale, so the test runs in a UTF-8
# one. Expects INPUT and EXPECTED besides what common.cmake needs.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

set(folder "adatok ÁÉÍÓÖŐÚÜŰ")
set(input "${folder}/függőségek bemenet.txt")
set(output "${folder}/eredmény kimenet.txt")
file(MAKE_DIRECTORY "${WORK}/${folder}")
configure_file("${INPUT}" "${WORK}/${input}" COPYONLY)

run_tool("${input}" "${output}")
expect_equal("exit status" "${RC}" "0")
expect_equal("standard error" "${STDERR}" "")
expect_same_file("${WORK}/${output}" "${EXPECTED}")
file(GLOB written RELATIVE "${WORK}/${folder}" "${WORK}/${folder}/*")
list(SORT written)
expect_equal("files in the folder" "${written}" "eredmény kimenet.txt;függőségek bemenet.txt")

# Messages name the path as UTF-8 text when standard error is not a console.
run_tool("${folder}/hiányzó fájl.txt" "${output}")
expect_equal("missing input: exit status" "${RC}" "1")
expect_match("missing input: message" "${STDERR}" "^fdpreserve: ${folder}/hiányzó fájl\\.txt: [^\n]+\n$")

run_tool("${input}" "${folder}/./függőségek bemenet.txt")
expect_equal("output is the input: exit status" "${RC}" "1")
expect_match("output is the input: message" "${STDERR}" "függőségek bemenet\\.txt: is the input file")
expect_same_file("${WORK}/${input}" "${INPUT}")
