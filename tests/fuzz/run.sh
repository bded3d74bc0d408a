#!/usr/bin/env bash
# Runs one fuzzer for longer than its test does, keeping what it learns.
#   tests/fuzz/run.sh TARGET [SECONDS] [BUILD] [-- extra libFuzzer options]
# TARGET: packed_pairs, delta_packet, variant_any, request_text, dir_txt,
# workstation_check. SECONDS defaults to 600, BUILD to build/test-address.
# The corpus grows in BUILD/tests/fuzz/TARGET_long/corpus from run to run;
# crashes land in BUILD/tests/fuzz/TARGET_long/artifacts. See README.md.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [[ $# -lt 1 ]]; then
  sed -n '2,7p' "$0" >&2
  exit 2
fi
positional=()
while [[ $# -gt 0 && $1 != -- ]]; do
  positional+=("$1")
  shift
done
[[ ${1:-} == -- ]] && shift
target=${positional[0]}
seconds=${positional[1]:-600}
build=${positional[2]:-build/test-address}

cmake --build "$build" --target "${target}_fuzzer"
# MAX_LEN and DICT, as the build configured them for the target.
source "$build/tests/fuzz/${target}_fuzz.options"

work="$build/tests/fuzz/${target}_long"
mkdir -p "$work/corpus" "$work/artifacts"
exec "$build/tests/fuzz/${target}_fuzz" "$work/corpus" "tests/fuzz/corpus/$target" \
  -max_total_time="$seconds" -max_len="$MAX_LEN" ${DICT:+-dict="$DICT"} \
  -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@"
