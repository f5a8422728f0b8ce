# An output that is a symbolic link stays a link, and the file it leads to
# gets the new bytes, whether that file is renamed over or written in place;
# a link to the input is refused. The links are made from the host (a POSIX
# system), so under wine the Windows build meets them as the files they lead
# to and must find the final file from its opened handle. Expects INPUT and
# EXPECTED besides what common.cmake needs.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

set(precious "keep me\n")
configure_file("${INPUT}" "${WORK}/input.txt" COPYONLY)

# Fails unless `link` is a symbolic link that still reads `target`.
function(expect_link link target)
  if(NOT IS_SYMLINK "${WORK}/${link}")
    message(FATAL_ERROR "${link} is no longer a symbolic link")
  endif()
  file(READ_SYMLINK "${WORK}/${link}" now)
  expect_equal("${link} points to" "${now}" "${target}")
endfunction()

function(expect_written what)
  expect_equal("${what}: exit status" "${RC}" "0")
  expect_equal("${what}: standard output" "${STDOUT}" "")
  expect_equal("${what}: standard error" "${STDERR}" "")
  expect_no_temporary("${WORK}")
  expect_no_temporary("${WORK}/data")
endfunction()

file(MAKE_DIRECTORY "${WORK}/data")

# Renamed over: the target lies in another folder, where the temporary file
# must be made for the rename to land on it.
file(WRITE "${WORK}/data/real.out" "${precious}")
file(CREATE_LINK data/real.out "${WORK}/link.out" SYMBOLIC)
run_tool(input.txt link.out)
expect_written("link to a file")
expect_link(link.out data/real.out)
expect_same_file("${WORK}/data/real.out" "${EXPECTED}")

# Through a chain of two links.
file(WRITE "${WORK}/data/real.out" "${precious}")
file(CREATE_LINK link.out "${WORK}/chain.out" SYMBOLIC)
run_tool(input.txt chain.out)
expect_written("chain of links")
expect_link(chain.out link.out)
expect_link(link.out data/real.out)
expect_same_file("${WORK}/data/real.out" "${EXPECTED}")

# Written in place: the target has a second hard link, which must keep
# sharing its bytes.
file(WRITE "${WORK}/data/real.out" "${precious}")
file(CREATE_LINK "${WORK}/data/real.out" "${WORK}/data/other.out")
run_tool(input.txt link.out)
expect_written("link to a hard-linked file")
expect_link(link.out data/real.out)
expect_same_file("${WORK}/data/real.out" "${EXPECTED}")
expect_same_file("${WORK}/data/other.out" "${EXPECTED}")
file(WRITE "${WORK}/data/real.out" "changed through one name\n")
expect_same_file("${WORK}/data/other.out" "${WORK}/data/real.out")

# A link to the input: refused, nothing written.
file(CREATE_LINK input.txt "${WORK}/to_input.out" SYMBOLIC)
run_tool(input.txt to_input.out)
expect_equal("link to the input: exit status" "${RC}" "1")
expect_match("link to the input: message" "${STDERR}" "^fdpreserve: to_input\\.out: is the input file[^\n]*\n$")
expect_link(to_input.out input.txt)
expect_same_file("${WORK}/input.txt" "${INPUT}")
expect_no_temporary("${WORK}")
