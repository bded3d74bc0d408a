#!/usr/bin/env bash
# Fuzzes from random seeds for as long as asked, keeping what it learns.
#   tests/fuzz/run.sh TARGET|all [SECONDS] [BUILD] [-- extra libFuzzer options]
# TARGET: packed_pairs, delta_packet, variant_any, request_text, dir_txt,
# workstation_check; all runs each in turn for SECONDS. SECONDS defaults to
# 600, BUILD to build/test-address. The corpus grows in
# BUILD/tests/fuzz/TARGET_long/corpus from run to run; finds land in
# BUILD/tests/fuzz/TARGET_long/artifacts. See README.md.
set -euo pipefail
cd "$(dirname "$0")/../.."

targets_all=(packed_pairs delta_packet variant_any request_text dir_txt workstation_check)
if [[ $# -lt 1 ]]; then
  sed -n '2,8p' "$0" >&2
  exit 2
fi
positional=()
while [[ $# -gt 0 && $1 != -- ]]; do
  positional+=("$1")
  shift
done
[[ ${1:-} == -- ]] && shift
seconds=${positional[1]:-600}
build=$(realpath "${positional[2]:-build/test-address}")
# Absolute paths throughout: the targets that read files work in a directory of their own.
sources=$PWD/tests/fuzz
if [[ ${positional[0]} == all ]]; then
  targets=("${targets_all[@]}")
else
  targets=("${positional[0]}")
fi

status=0
for target in "${targets[@]}"; do
  cmake --build "$build" --target "${target}_fuzzer"
  # MAX_LEN and DICT, as the build configured them for the target.
  source "$build/tests/fuzz/${target}_fuzz.options"
  work="$build/tests/fuzz/${target}_long"
  mkdir -p "$work/corpus" "$work/artifacts"
  inputs=("$sources/corpus/$target")
  [[ -d $sources/regressions/$target ]] && inputs+=("$sources/regressions/$target")
  echo "== $target: ${seconds}s from a random seed (libFuzzer prints it as 'Seed:')"
  "$build/tests/fuzz/${target}_fuzz" "$work/corpus" "${inputs[@]}" \
    -max_total_time="$seconds" -max_len="$MAX_LEN" ${DICT:+-dict="$DICT"} \
    -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@" || status=1
done
exit "$status"
