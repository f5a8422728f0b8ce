# Shared by the end-to-end scripts: runs the built tool (through the emulator
# when cross-compiled) and checks results. Expects TOOL, EMULATOR and WORK.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs the tool with the given arguments; sets RC, STDOUT and STDERR.
function(run_tool)
  execute_process(COMMAND ${EMULATOR} "${TOOL}" ${ARGN}
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(RC "${rc}" PARENT_SCOPE)
  set(STDOUT "${out}" PARENT_SCOPE)
  set(STDERR "${err}" PARENT_SCOPE)
endfunction()

# Runs a POSIX shell script in WORK with TOOL in its environment; sets RC,
# STDOUT and STDERR.
function(run_shell script)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "TOOL=${TOOL}" sh -c "${script}"
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(RC "${rc}" PARENT_SCOPE)
  set(STDOUT "${out}" PARENT_SCOPE)
  set(STDERR "${err}" PARENT_SCOPE)
endfunction()

function(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: got [${actual}], expected [${expected}]")
  endif()
endfunction()

function(expect_match what actual regex)
  if(NOT "${actual}" MATCHES "${regex}")
    message(FATAL_ERROR "${what}: [${actual}] does not match [${regex}]")
  endif()
endfunction()

# Fails unless the two files hold the same bytes.
function(expect_same_file actual expected)
  if(NOT EXISTS "${actual}")
    message(FATAL_ERROR "${actual} was not written")
  endif()
  file(READ "${actual}" actual_hex HEX)
  file(READ "${expected}" expected_hex HEX)
  if(NOT actual_hex STREQUAL expected_hex)
    message(FATAL_ERROR "${actual} differs from ${expected}:\n got      ${actual_hex}\n expected ${expected_hex}")
  endif()
endfunction()

# Fails when a temporary or backup file of the tool was left in `folder`.
function(expect_no_temporary folder)
  file(GLOB left LIST_DIRECTORIES false "${folder}/.*.fdpreserve-*")
  if(left)
    message(FATAL_ERROR "temporary or backup files left behind: ${left}")
  endif()
endfunction()
