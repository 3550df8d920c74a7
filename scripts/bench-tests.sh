#!/usr/bin/env bash
# How long ./test.sh takes up to date (everything built, nothing changed) in two checkouts, run in
# turns on the same N processors (taskset), so that the machine's load meets both alike. For each:
# the wall time of the whole run, the wall time of its first stage (ctest in build/, as ctest
# reports it), and the processor time of all that the run ran (user + system).
#
#   scripts/bench-tests.sh OLD_CHECKOUT NEW_CHECKOUT [CORES] [ROUNDS]
#
# CORES (default: all this script may use) are the first N processors of its affinity; test.sh
# sizes its jobs by nproc, which follows them. ROUNDS (default 3) timed runs of each, after one
# untimed run each that builds what is out of date. Each figure is the median, with the lowest
# and highest beside it. A run that fails stops the script with its output. Not part of the tests;
# it takes some minutes a run (see docs/benchmarks.md). WARM=0 skips the untimed runs, for
# checkouts whose five trees are built already.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: scripts/bench-tests.sh OLD_CHECKOUT NEW_CHECKOUT [CORES] [ROUNDS]" >&2
  exit 2
fi
checkouts=("$(cd "$1" && pwd)" "$(cd "$2" && pwd)")
mapfile -t available < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' \
  | awk -F- '{for (i = $1; i <= ($2 == "" ? $1 : $2); i++) print i}')
cores=${3:-${#available[@]}}
rounds=${4:-3}
if [ "$cores" -gt "${#available[@]}" ] || [ "$cores" -lt 1 ]; then
  echo "bench-tests.sh: $cores processors asked for, ${#available[@]} can be used" >&2
  exit 2
fi
cpus=$(IFS=,; echo "${available[*]:0:$cores}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run of test.sh in the checkout on the processors: "wall first-stage cpu" in seconds.
run() {
  local checkout=$1 log=$work/log
  if ! (cd "$checkout" && /usr/bin/time -f '%e %U %S' -o "$work/time" taskset -c "$cpus" ./test.sh) >"$log" 2>&1; then
    tail -50 "$log"
    echo "bench-tests.sh: ./test.sh failed in $checkout" >&2
    exit 1
  fi
  local stage
  stage=$(grep -m1 -o 'Total Test time (real) = *[0-9.]*' "$log" | awk '{print $NF}')
  awk -v s="${stage:-0}" '{printf "%.1f %.1f %.1f\n", $1, s, $2 + $3}' "$work/time"
}

# The median of the numbers, with the lowest and the highest: "M (L..H)".
spread() {
  printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {printf "%.1f (%.1f..%.1f)", a[int((NR + 1) / 2)], a[1], a[NR]}'
}

if [ "${WARM:-1}" != 0 ]; then
  for checkout in "${checkouts[@]}"; do
    echo "building and warming $checkout ..." >&2
    run "$checkout" >/dev/null
  done
fi
declare -A wall stage cpu
for ((round = 1; round <= rounds; round++)); do
  for i in "${!checkouts[@]}"; do
    read -r w s c < <(run "${checkouts[$i]}")
    echo "round $round: ${checkouts[$i]}: $w s, first stage $s s, processors $c s" >&2
    wall[$i]+="$w "
    stage[$i]+="$s "
    cpu[$i]+="$c "
  done
done

printf '\n./test.sh up to date on %d processors (%s), median of %d runs (lowest..highest), in seconds;'\
' load average at the end %s\n' "$cores" "$cpus" "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-40s %-22s %-22s %-22s\n' checkout "test.sh (wall)" "first stage (wall)" "processor time"
for i in "${!checkouts[@]}"; do
  # shellcheck disable=SC2086
  printf '%-40s %-22s %-22s %-22s\n' "${checkouts[$i]}" "$(spread ${wall[$i]})" "$(spread ${stage[$i]})" \
    "$(spread ${cpu[$i]})"
done
