# Which parts of bench/run.sh run (sourced): DRAVEL_BENCH_ONLY names groups,
# comma-separated; "table" and "curves" stand for their sets, "all" for both.

TABLE_GROUPS=(fetch calls clients connect tls servers postgres memory micro)
CURVE_GROUPS=(curve-fetch curve-first curve-clients curve-memory)
declare -A SELECTED

# select_groups LIST: fills SELECTED; an unknown name ends the run.
select_groups() {
  local name known
  local -a names
  IFS=', ' read -r -a names <<<"$1"
  for name in "${names[@]}"; do
    case $name in
      all) for known in "${TABLE_GROUPS[@]}" "${CURVE_GROUPS[@]}"; do SELECTED[$known]=1; done ;;
      table) for known in "${TABLE_GROUPS[@]}"; do SELECTED[$known]=1; done ;;
      curves) for known in "${CURVE_GROUPS[@]}"; do SELECTED[$known]=1; done ;;
      *)
        [[ " ${TABLE_GROUPS[*]} ${CURVE_GROUPS[*]} " == *" $name "* ]] ||
          die "unknown group \"$name\" in DRAVEL_BENCH_ONLY (groups: ${TABLE_GROUPS[*]} ${CURVE_GROUPS[*]}, table, curves, all)"
        SELECTED[$name]=1
        ;;
    esac
  done
  ((${#SELECTED[@]})) || die "DRAVEL_BENCH_ONLY names no group"
}

# wants GROUP...: true when any of them runs.
wants() {
  local group
  for group in "$@"; do [[ -n ${SELECTED[$group]:-} ]] && return 0; done
  return 1
}
