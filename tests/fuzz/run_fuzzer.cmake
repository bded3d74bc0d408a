# Runs a libFuzzer binary a fixed number of runs from a fixed seed, over the
# committed seeds and regression inputs, so that one commit gives one result:
#   cmake -DFUZZER=<binary> -DSEEDS=<dir> [-DREGRESSIONS=<dir>] -DWORK=<dir> [-DRUNS=20000]
#         [-DSEED=1] [-DMAX_LEN=4096] [-DDICT=<file>] -P run_fuzzer.cmake
# What else would make two runs differ is held still: the inputs are handed
# over as one list in name order (-seed_inputs), since the order of a
# directory listing differs from one file system to the next; the fuzzer runs
# without address space randomisation (setarch -R), since addresses reach the
# comparisons that steer its mutations; and it never rereads its corpus
# (-reload=0), which it would otherwise do once a second, by the clock.
# New inputs go to WORK/corpus (started afresh each run), never into the
# committed ones; a failing input is kept as WORK/artifacts/crash-* (or
# leak-*, timeout-*, oom-*). There is no time limit: the test's own timeout
# stops a fuzzer that hangs.
if(NOT RUNS)
  set(RUNS 20000)
endif()
if(NOT SEED)
  set(SEED 1)
endif()
if(NOT MAX_LEN)
  set(MAX_LEN 4096)
endif()
set(dict_option)
if(DICT)
  set(dict_option -dict=${DICT})
endif()

find_program(SETARCH setarch REQUIRED)

set(inputs)
foreach(dir ${SEEDS} ${REGRESSIONS})
  file(GLOB files LIST_DIRECTORIES false "${dir}/*")
  list(APPEND inputs ${files})
endforeach()
list(FILTER inputs EXCLUDE REGEX "/\\.[^/]*$")
list(SORT inputs)
if(NOT inputs)
  message(FATAL_ERROR "no committed inputs in ${SEEDS}")
endif()
string(REPLACE ";" "," input_list "${inputs}")

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
file(WRITE "${WORK}/inputs.txt" "${input_list}")
execute_process(
  COMMAND "${SETARCH}" -R "${FUZZER}" "${WORK}/corpus" -seed_inputs=@${WORK}/inputs.txt
          -seed=${SEED} -runs=${RUNS} -reload=0 -rss_limit_mb=2048 -max_len=${MAX_LEN} -timeout=10
          ${dict_option} -artifact_prefix=${WORK}/artifacts/ -print_final_stats=1
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}) with -seed=${SEED} -runs=${RUNS}; "
                      "the input is in ${WORK}/artifacts")
endif()
