# Failures that need the tool as a process of its own: special files, signals,
# resource limits, another user, a small file system and concurrent runs. The
# command-line and file scenarios that a call of run_tool can show are in
# tests/tool_test.cpp. Each SCENARIO checks the exit status, the message and
# that no file was created, truncated, mixed or left behind.
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")

set(example "A, B\nB, C\n\nA -> B\n")
set(precious "keep me\n")
file(WRITE "${WORK}/input.txt" "${example}")

function(expect_failure what status)
  expect_equal("${what}: exit status" "${RC}" "${status}")
  expect_equal("${what}: standard output" "${STDOUT}" "")
  expect_match("${what}: standard error" "${STDERR}" "^fdpreserve: [^\n]+\n$")
endfunction()

# Ends the scenario as skipped, with the reason (a macro, so that return()
# leaves the script).
macro(skip reason)
  message("SKIPPED: ${reason}")
  return()
endmacro()

execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)

# Compares bytes as hex: CMake strings would fold CR LF and semicolons.
function(expect_untouched path content)
  file(READ "${path}" now HEX)
  string(HEX "${content}" expected)
  expect_equal("${path} after the run (hex)" "${now}" "${expected}")
endfunction()

# Fails unless `path` has `count` hard links.
function(expect_links path count)
  execute_process(COMMAND stat -c %h "${path}" OUTPUT_VARIABLE links OUTPUT_STRIP_TRAILING_WHITESPACE)
  expect_equal("${path}: hard links" "${links}" "${count}")
endfunction()

# Writes big.txt, whose output is about 60 MB: long enough for a signal or a
# closed pipe to meet the tool while it writes.
function(write_big_input)
  run_shell("{ printf 'A,B\\n\\n'; yes 'Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa -> Bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb' | head -n 600000; } > big.txt")
endfunction()

if(SCENARIO STREQUAL "full_disk")
  file(WRITE "${WORK}/output.txt" "${precious}")
  run_tool(input.txt /dev/full)
  expect_failure("output on a full device" 1)
  expect_match("message names the output and the reason" "${STDERR}" "^fdpreserve: /dev/full: No space left on device\n$")
  # Help and version text that cannot be written are failures too.
  foreach(flag --help --version)
    execute_process(COMMAND ${EMULATOR} "${TOOL}" ${flag} OUTPUT_FILE /dev/full
      RESULT_VARIABLE RC ERROR_VARIABLE STDERR)
    expect_equal("${flag} to a full device: exit status" "${RC}" "1")
    expect_equal("${flag} to a full device: message" "${STDERR}" "fdpreserve: standard output: No space left on device\n")
  endforeach()
elseif(SCENARIO STREQUAL "small_file_system")
  # A file system that fills up while the output is written: the old output
  # stays as it was and the temporary file goes.
  if(NOT uid STREQUAL "0")
    skip("mounting a small file system needs root")
  endif()
  file(MAKE_DIRECTORY "${WORK}/small")
  execute_process(COMMAND mount -t tmpfs -o size=64k tmpfs "${WORK}/small" RESULT_VARIABLE mounted ERROR_QUIET)
  if(NOT mounted EQUAL 0)
    skip("this machine does not let root mount a tmpfs")
  endif()
  string(REPEAT "old output line of forty bytes, roughly\n" 1000 old)
  file(WRITE "${WORK}/small/output.txt" "${old}")
  string(REPEAT "A, B -> B, C\n" 20000 dependencies)
  file(WRITE "${WORK}/many.txt" "A, B\nB, C\n\n${dependencies}")
  run_tool(many.txt small/output.txt)
  file(READ "${WORK}/small/output.txt" after HEX)
  file(GLOB left LIST_DIRECTORIES false "${WORK}/small/.*.fdpreserve-*")
  # The same with a second hard link, which is written in place.
  file(CREATE_LINK "${WORK}/small/output.txt" "${WORK}/small/other.txt")
  set(renamed_rc "${RC}")
  set(renamed_err "${STDERR}")
  run_tool(many.txt small/output.txt)
  file(READ "${WORK}/small/output.txt" after_in_place HEX)
  file(GLOB left_in_place LIST_DIRECTORIES false "${WORK}/small/.*.fdpreserve-*")
  execute_process(COMMAND stat -c %h "${WORK}/small/output.txt" OUTPUT_VARIABLE links OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND umount "${WORK}/small")
  expect_failure("in-place output on a full file system" 1)
  expect_match("in place: message names the output" "${STDERR}" "^fdpreserve: small/output.txt: No space left on device\n$")
  set(RC "${renamed_rc}")
  set(STDERR "${renamed_err}")
  expect_failure("output on a full file system" 1)
  expect_match("message names the output" "${STDERR}" "^fdpreserve: small/output.txt: No space left on device\n$")
  string(HEX "${old}" old_hex)
  expect_equal("old output after the run (hex)" "${after}" "${old_hex}")
  expect_equal("temporary files left behind" "${left}" "")
  expect_equal("in place: old output after the run (hex)" "${after_in_place}" "${old_hex}")
  expect_equal("in place: temporary files left behind" "${left_in_place}" "")
  expect_equal("in place: hard links" "${links}" "2")
elseif(SCENARIO STREQUAL "input_read_error")
  # Opening /proc/self/mem succeeds, reading it from offset 0 fails: the one
  # input that fails mid-read for every user, root included.
  file(WRITE "${WORK}/output.txt" "${precious}")
  run_tool(/proc/self/mem output.txt)
  expect_failure("input fails while being read" 1)
  expect_match("message names the input and the reason" "${STDERR}" "/proc/self/mem: .*error")
  expect_untouched("${WORK}/output.txt" "${precious}")
  run_tool(/proc/self/mem new.txt)
  expect_failure("input fails while being read, no output yet" 1)
  if(EXISTS "${WORK}/new.txt")
    message(FATAL_ERROR "output created although the input could not be read")
  endif()
elseif(SCENARIO STREQUAL "closed_pipe")
  # The reader of the output pipe goes away: the write fails with EPIPE and is
  # reported, instead of the tool dying of SIGPIPE.
  write_big_input()
  run_shell("{ \"$TOOL\" big.txt /dev/stdout 2>err.txt; echo $? >rc.txt; } | head -c 10 >/dev/null")
  file(READ "${WORK}/rc.txt" tool_rc)
  file(READ "${WORK}/err.txt" tool_err)
  file(REMOVE "${WORK}/big.txt")
  expect_equal("exit status" "${tool_rc}" "1\n")
  expect_equal("message" "${tool_err}" "fdpreserve: /dev/stdout: Broken pipe\n")
elseif(SCENARIO STREQUAL "file_size_limit")
  # Past the file size limit the write fails with EFBIG instead of the tool
  # dying of SIGXFSZ; the old output stays.
  write_big_input()
  file(WRITE "${WORK}/output.txt" "${precious}")
  run_shell("ulimit -f 100 && exec \"$TOOL\" big.txt output.txt")
  file(REMOVE "${WORK}/big.txt")
  expect_failure("output over the size limit" 1)
  expect_match("message" "${STDERR}" "^fdpreserve: output.txt: File too large\n$")
  expect_untouched("${WORK}/output.txt" "${precious}")
  expect_no_temporary("${WORK}")
elseif(SCENARIO STREQUAL "signal_during_write")
  # Every signal that ends the process and can be caught, while the output
  # is written: the tool dies of the signal, its temporary file is removed
  # and the old output stays, whether it was to be renamed over or (with a
  # second hard link) written in place. A shell starts background jobs with
  # SIGINT and SIGQUIT ignored, so env gives them back the default actions.
  #
  # The tool is stopped as soon as its temporary file exists and the signal
  # is sent only while that file is still shorter than the whole output: up
  # to then the old output has not been touched, whatever the timing. On a
  # round where the tool got further before it stopped, the round is run
  # again.
  write_big_input()
  run_tool(big.txt big.expected)
  file(SIZE "${WORK}/big.expected" full_size)
  file(REMOVE "${WORK}/big.expected")
  set(signals_single TERM:143 HUP:129 INT:130 QUIT:131 USR1:138 USR2:140 ALRM:142 XCPU:152 VTALRM:154 PROF:155)
  set(signals_linked TERM:143 QUIT:131 USR1:138)
  foreach(shape single linked)
    foreach(signal_and_status ${signals_${shape}})
      string(REPLACE ":" ";" pair "${signal_and_status}")
      list(GET pair 0 signal)
      list(GET pair 1 died_of_it)
      file(REMOVE "${WORK}/output.txt" "${WORK}/other.txt")
      file(WRITE "${WORK}/output.txt" "${precious}")
      if(shape STREQUAL "linked")
        file(CREATE_LINK "${WORK}/output.txt" "${WORK}/other.txt")
      endif()
      run_shell("for attempt in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
          printf 'keep me\\n' >output.txt
          env --default-signal \"$TOOL\" big.txt output.txt & pid=$!
          temp=
          while [ -z \"$temp\" ]; do
            temp=$(ls -a | grep '^\\.output\\.txt\\.fdpreserve-.*\\.tmp$')
            kill -0 $pid 2>/dev/null || break
          done
          kill -STOP $pid 2>/dev/null
          size=$(stat -c %s \"$temp\" 2>/dev/null || echo ${full_size})
          if [ \"$size\" -lt ${full_size} ]; then
            kill -${signal} $pid; kill -CONT $pid; wait $pid; echo $?
            exit 0
          fi
          kill -CONT $pid 2>/dev/null; wait $pid
        done
        echo 'the tool was never caught while it wrote its temporary file'")
      expect_equal("SIG${signal}, ${shape}: status of the tool as the shell reports it" "${STDOUT}" "${died_of_it}\n")
      expect_untouched("${WORK}/output.txt" "${precious}")
      expect_no_temporary("${WORK}")
      if(shape STREQUAL "linked")
        expect_links("${WORK}/output.txt" 2)
      endif()
    endforeach()
  endforeach()
  file(REMOVE "${WORK}/big.txt")
elseif(SCENARIO STREQUAL "concurrent_runs")
  # Runs that write one output at once: each writes a whole file and the last
  # rename wins, so the output is one complete result, never a mix.
  string(REPEAT "A, B -> B, C\n" 100000 lost_deps)
  string(REPEAT "A -> B\n" 150000 kept_deps)
  file(WRITE "${WORK}/lost.txt" "A, B\nB, C\n\n${lost_deps}")
  file(WRITE "${WORK}/kept.txt" "A, B\nB, C\n\n${kept_deps}")
  run_tool(lost.txt lost.expected)
  run_tool(kept.txt kept.expected)
  foreach(round 1 2 3)
    run_shell("for i in 1 2 3; do \"$TOOL\" lost.txt output.txt & \"$TOOL\" kept.txt output.txt & done; wait")
    expect_equal("round ${round}: messages" "${STDERR}" "")
    file(SHA256 "${WORK}/output.txt" got)
    file(SHA256 "${WORK}/lost.expected" lost)
    file(SHA256 "${WORK}/kept.expected" kept)
    if(NOT got STREQUAL lost AND NOT got STREQUAL kept)
      message(FATAL_ERROR "round ${round}: the output is neither complete result")
    endif()
    expect_no_temporary("${WORK}")
  endforeach()
elseif(SCENARIO STREQUAL "concurrent_in_place")
  # A long run and a short one write one hard-linked output, which is written
  # in place: the lock on the output makes the second wait for the first, so
  # the output is one complete result, never the short one over the long
  # one's tail.
  string(REPEAT "A, B -> B, C\n" 200000 long_deps)
  file(WRITE "${WORK}/long.txt" "A, B\nB, C\n\n${long_deps}")
  run_tool(long.txt long.expected)
  run_tool(input.txt short.expected)
  file(SHA256 "${WORK}/long.expected" long)
  file(SHA256 "${WORK}/short.expected" short)
  foreach(round 1 2 3 4 5)
    file(REMOVE "${WORK}/output.txt" "${WORK}/other.txt")
    file(WRITE "${WORK}/output.txt" "${precious}")
    file(CREATE_LINK "${WORK}/output.txt" "${WORK}/other.txt")
    run_shell("\"$TOOL\" long.txt output.txt & sleep 0.0${round}; \"$TOOL\" input.txt output.txt & wait")
    # A run that has waited a second for the other says so, and only that.
    string(REPLACE "fdpreserve: output.txt: waiting for another run that writes this output\n" "" messages
           "${STDERR}")
    expect_equal("round ${round}: messages" "${messages}" "")
    file(SHA256 "${WORK}/output.txt" got)
    if(NOT got STREQUAL long AND NOT got STREQUAL short)
      message(FATAL_ERROR "round ${round}: the output is neither complete result")
    endif()
    expect_links("${WORK}/output.txt" 2)
    expect_no_temporary("${WORK}")
  endforeach()
elseif(SCENARIO STREQUAL "in_place_limits")
  # An output written in place (a second hard link) past the file size
  # limit: the new output fails before the old bytes are touched.
  write_big_input()
  file(WRITE "${WORK}/output.txt" "${precious}")
  file(CREATE_LINK "${WORK}/output.txt" "${WORK}/other.txt")
  run_shell("ulimit -f 100 && exec \"$TOOL\" big.txt output.txt")
  file(REMOVE "${WORK}/big.txt")
  expect_failure("in-place output over the size limit" 1)
  expect_match("message" "${STDERR}" "^fdpreserve: output.txt: File too large\n$")
  expect_untouched("${WORK}/output.txt" "${precious}")
  expect_links("${WORK}/output.txt" 2)
  expect_no_temporary("${WORK}")
elseif(SCENARIO STREQUAL "unrenamable_outputs")
  # A bind mount cannot be renamed over: it is written in place. A file of
  # /proc can be neither renamed over nor written at an offset: the message
  # says so and names the reason.
  run_tool(input.txt /proc/self/comm)
  expect_failure("output in /proc" 1)
  expect_match("message" "${STDERR}" "^fdpreserve: /proc/self/comm: cannot be written in place: [^\n]+; the old output was left as it was\n$")
  if(NOT uid STREQUAL "0")
    skip("a bind mount needs root")
  endif()
  file(WRITE "${WORK}/source.txt" "${precious}")
  file(WRITE "${WORK}/mounted.txt" "hidden\n")
  execute_process(COMMAND mount --bind "${WORK}/source.txt" "${WORK}/mounted.txt" RESULT_VARIABLE mounted ERROR_QUIET)
  if(NOT mounted EQUAL 0)
    skip("this machine does not let root bind-mount a file")
  endif()
  run_tool(input.txt mounted.txt)
  file(READ "${WORK}/source.txt" after HEX)
  execute_process(COMMAND umount "${WORK}/mounted.txt")
  expect_equal("bind-mounted output: exit status" "${RC}" "0")
  expect_equal("bind-mounted output: message" "${STDERR}" "")
  string(HEX "A, B\r\nB, C\r\n\r\nA -> B\r\n\r\nfuggosegorzo" expected)
  expect_equal("the mounted file after the run (hex)" "${after}" "${expected}")
  expect_untouched("${WORK}/mounted.txt" "hidden\n")
  expect_no_temporary("${WORK}")
elseif(SCENARIO STREQUAL "descriptor_outputs")
  # The shell's own redirections: the output goes where the descriptor
  # points, after what the file held, between what the shell writes around
  # it, never over it.
  string(HEX "A, B\r\nB, C\r\n\r\nA -> B\r\n\r\nfuggosegorzo" output_hex)
  foreach(spelling /dev/stdout /dev/fd/1 /proc/self/fd/1)
    file(WRITE "${WORK}/log" "OLD\n")
    run_shell("\"$TOOL\" input.txt ${spelling} >>log")
    expect_equal("${spelling} >>log: exit status" "${RC}" "0")
    file(READ "${WORK}/log" got HEX)
    expect_equal("${spelling} >>log (hex)" "${got}" "4f4c440a${output_hex}")
    run_shell("{ echo head; \"$TOOL\" input.txt ${spelling}; echo foot; } >log")
    file(READ "${WORK}/log" got HEX)
    expect_equal("${spelling} between head and foot (hex)" "${got}" "686561640a${output_hex}666f6f740a")
  endforeach()
  run_shell("\"$TOOL\" input.txt /dev/stderr 2>>log")
  expect_equal("/dev/stderr 2>>log: exit status" "${RC}" "0")
  file(READ "${WORK}/log" got HEX)
  expect_equal("/dev/stderr 2>>log (hex)" "${got}" "686561640a${output_hex}666f6f740a${output_hex}")
  # A removed file still open on descriptor 3 gets the output; nothing named
  # "g (deleted)" appears.
  run_shell("exec 3>g; rm g; \"$TOOL\" input.txt /dev/fd/3 && ls")
  expect_equal("removed file on descriptor 3: exit status" "${RC}" "0")
  expect_equal("files afterwards" "${STDOUT}" "input.txt\nlog\n")
elseif(SCENARIO STREQUAL "small_stack")
  # Buffers live on the heap: a 32 KB stack runs the worked example.
  run_shell("ulimit -s 32 && exec \"$TOOL\" input.txt output.txt")
  expect_equal("exit status" "${RC}" "0")
  expect_equal("standard error" "${STDERR}" "")
  expect_untouched("${WORK}/output.txt" "A, B\r\nB, C\r\n\r\nA -> B\r\n\r\nfuggosegorzo")
elseif(SCENARIO STREQUAL "other_user")
  # Permissions as a user without rights: as root the tool runs as nobody
  # (setpriv); as anyone else it runs as that user, and the files it must not
  # be able to touch are made root's only where root runs the test.
  set(as_user "")
  if(uid STREQUAL "0")
    find_program(SETPRIV setpriv)
    if(NOT SETPRIV)
      skip("setpriv is missing: cannot run as another user")
    endif()
    set(as_user ${SETPRIV} --reuid=nobody --regid=nogroup --clear-groups)
  endif()
  # A folder every user can reach, with a copy of the tool every user can run.
  execute_process(COMMAND mktemp -d OUTPUT_VARIABLE shared OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(CHMOD "${shared}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(COPY_FILE "${TOOL}" "${shared}/fdpreserve")
  file(WRITE "${shared}/input.txt" "${example}")
  file(CHMOD "${shared}/input.txt" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(MAKE_DIRECTORY "${shared}/open" "${shared}/closed")
  execute_process(COMMAND chmod 1777 "${shared}/open")
  execute_process(COMMAND chmod 555 "${shared}/closed")
  function(run_as_user)
    execute_process(COMMAND ${as_user} "${shared}/fdpreserve" ${ARGN}
      WORKING_DIRECTORY "${shared}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(RC "${rc}" PARENT_SCOPE)
    set(STDOUT "${out}" PARENT_SCOPE)
    set(STDERR "${err}" PARENT_SCOPE)
  endfunction()
  # Compared as hex: reading a file into a CMake string drops CRs.
  string(HEX "A, B\r\nB, C\r\n\r\nA -> B\r\n\r\nfuggosegorzo" expected_output)

  # An input the user cannot read; the output stays.
  file(WRITE "${shared}/secret.txt" "${example}")
  execute_process(COMMAND chmod 200 "${shared}/secret.txt")
  file(WRITE "${shared}/open/output.txt" "${precious}")
  execute_process(COMMAND chmod 666 "${shared}/open/output.txt")
  if(NOT uid STREQUAL "0")
    # The user owns what it creates; a read-only mode is all that can stop it.
    execute_process(COMMAND chmod 000 "${shared}/secret.txt")
  endif()
  run_as_user(secret.txt open/output.txt)
  set(failures "")
  if(NOT RC EQUAL 1 OR NOT STDERR MATCHES "^fdpreserve: secret.txt: Permission denied\n$")
    list(APPEND failures "unreadable input: ${RC} ${STDERR}")
  endif()
  file(READ "${shared}/open/output.txt" after)
  if(NOT after STREQUAL precious)
    list(APPEND failures "unreadable input: output touched")
  endif()

  # A read-only output: refused, even where its folder lets it be replaced.
  file(WRITE "${shared}/open/locked.txt" "${precious}")
  execute_process(COMMAND chmod 444 "${shared}/open/locked.txt")
  run_as_user(input.txt open/locked.txt)
  file(READ "${shared}/open/locked.txt" after)
  if(NOT RC EQUAL 1 OR NOT STDERR MATCHES "^fdpreserve: open/locked.txt: Permission denied\n$" OR
     NOT after STREQUAL precious)
    list(APPEND failures "read-only output: ${RC} ${STDERR}")
  endif()

  # A new output in a folder the user cannot write: nothing is created.
  run_as_user(input.txt closed/new.txt)
  if(NOT RC EQUAL 1 OR NOT STDERR MATCHES "^fdpreserve: closed/new.txt: Permission denied\n$" OR
     EXISTS "${shared}/closed/new.txt")
    list(APPEND failures "output in a closed folder: ${RC} ${STDERR}")
  endif()

  if(uid STREQUAL "0")
    # Another user's writable file is written in place: its owner stays.
    run_as_user(input.txt open/output.txt)
    file(READ "${shared}/open/output.txt" after HEX)
    execute_process(COMMAND stat -c %U "${shared}/open/output.txt" OUTPUT_VARIABLE owner
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT RC EQUAL 0 OR NOT after STREQUAL expected_output OR NOT owner STREQUAL "root")
      list(APPEND failures "another user's output: ${RC} ${STDERR} owner ${owner}")
    endif()
    # The user's own file whose group the user is not in: a new file could
    # not get that group back, so it is written in place and keeps it.
    file(WRITE "${shared}/open/grouped.txt" "${precious}")
    execute_process(COMMAND chown nobody:root "${shared}/open/grouped.txt")
    execute_process(COMMAND chmod 664 "${shared}/open/grouped.txt")
    execute_process(COMMAND stat -c "%i %U %G %a" "${shared}/open/grouped.txt" OUTPUT_VARIABLE before)
    run_as_user(input.txt open/grouped.txt)
    execute_process(COMMAND stat -c "%i %U %G %a" "${shared}/open/grouped.txt" OUTPUT_VARIABLE now)
    file(READ "${shared}/open/grouped.txt" after HEX)
    if(NOT RC EQUAL 0 OR NOT after STREQUAL expected_output OR NOT now STREQUAL before)
      list(APPEND failures "output of a group the user is not in: ${RC} ${STDERR} ${before} -> ${now}")
    endif()
    # The user's own file in a folder it cannot write is written in place.
    file(WRITE "${shared}/closed/mine.txt" "${precious}")
    execute_process(COMMAND chown nobody "${shared}/closed/mine.txt")
    run_as_user(input.txt closed/mine.txt)
    file(READ "${shared}/closed/mine.txt" after HEX)
    if(NOT RC EQUAL 0 OR NOT after STREQUAL expected_output)
      list(APPEND failures "own output in a closed folder: ${RC} ${STDERR}")
    endif()
  endif()
  file(GLOB left LIST_DIRECTORIES false "${shared}/*/.*.fdpreserve-*.tmp")
  if(left)
    list(APPEND failures "temporary files left behind: ${left}")
  endif()
  execute_process(COMMAND chmod -R u+rwX "${shared}")
  file(REMOVE_RECURSE "${shared}")
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()
else()
  message(FATAL_ERROR "unknown scenario ${SCENARIO}")
endif()
