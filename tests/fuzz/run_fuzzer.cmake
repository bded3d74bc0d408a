# Runs a libFuzzer binary for a bounded time over the committed seeds.
#   cmake -DFUZZER=<binary> -DSEEDS=<dir> -DWORK=<dir> [-DSECONDS=10] [-DMAX_LEN=4096]
#         [-DDICT=<file>] -P run_fuzzer.cmake
# New inputs go to WORK/corpus (started afresh each run), never into the
# committed seeds; a crashing input is kept as WORK/artifacts/crash-* (or
# leak-*, timeout-*, oom-*).
if(NOT SECONDS)
  set(SECONDS 10)
endif()
if(NOT MAX_LEN)
  set(MAX_LEN 4096)
endif()
set(dict_option)
if(DICT)
  set(dict_option -dict=${DICT})
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus" "${WORK}/artifacts")
execute_process(
  COMMAND "${FUZZER}" "${WORK}/corpus" "${SEEDS}"
          -max_total_time=${SECONDS} -rss_limit_mb=2048 -max_len=${MAX_LEN} -timeout=10
          ${dict_option} -artifact_prefix=${WORK}/artifacts/ -print_final_stats=1
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); the input is in ${WORK}/artifacts")
endif()
