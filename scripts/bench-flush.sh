#!/usr/bin/env bash
# Flush benchmark: how often a `--set` (which saves) and a `--get` (which saves at its stop what the
# start changed) flush the storage to the disk (fdatasync) and write it (pwrite64), and how long they
# take when each flush takes 0, 1 or 5 ms longer, as on a slow or busy disk: strace delays every
# fdatasync's return by that much (`-e inject=fdatasync:delay_exit=...`). With BASE another build's
# host runs beside this one, in turns (old, new, old, ...), so that the machine's load meets both
# alike. Each time is the median of RUNS runs (default 5), on a data directory of the host's own that
# a first `--set` made; every run is under strace, the 0 ms one too, so the figures compare.
#
#   scripts/bench-flush.sh [RUNS]
#   BASE=/other/checkout/build scripts/bench-flush.sh   # also that build's host, side by side
#   DELAYS="0 2 10" scripts/bench-flush.sh              # other delays, in ms
#   DATA_ROOT=/dev/shm scripts/bench-flush.sh           # data directories there
#
# Needs strace (scripts/ensure-deps.sh installs it). Builds build/ first (JDK 17). Not part of the
# tests; see docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
read -r -a delays <<<"${DELAYS:-0 1 5}"
command -v strace >/dev/null || { echo "strace is missing: scripts/ensure-deps.sh installs it." >&2; exit 1; }

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zorvovm zorvovm_host zorvovm_host_archive >/dev/null

work=$(mktemp -d -p "${DATA_ROOT:-${TMPDIR:-/tmp}}")
trap 'rm -rf "$work"' EXIT
hosts=("$PWD/build")
names=("this build")
if [ -n "${BASE:-}" ]; then
  hosts+=("$(cd "$BASE" && pwd)")
  names+=("BASE")
fi
setting=Language
values=(English Deutsch)

# The host's calls of fdatasync and pwrite64 in one run: "FLUSHES WRITES".
count() {
  strace -f -qq -c -e trace=fdatasync,pwrite64 -o "$work/count" "$@" >"$work/out" 2>&1 \
    || { cat "$work/out"; echo "failed: $*" >&2; exit 1; }
  awk '$NF == "fdatasync" {f = $4} $NF == "pwrite64" {w = $4} END {printf "%d %d", f, w}' "$work/count"
}

# Seconds the command took under strace with every flush delayed by $1 ms (it must succeed).
seconds() {
  local delay=$1 begin end
  shift
  local inject=()
  [ "$delay" != 0 ] && inject=(-e "inject=fdatasync:delay_exit=$((delay * 1000))")
  begin=$(date +%s%N)
  strace -f -qq --seccomp-bpf -e trace=fdatasync "${inject[@]}" -o /dev/null "$@" >"$work/out" 2>&1 \
    || { cat "$work/out"; echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v b="$begin" -v e="$end" 'BEGIN {printf "%.2f", (e - b) / 1e9}'
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

declare -A counts times
for h in "${!hosts[@]}"; do
  mkdir -p "$work/data$h"
  "${hosts[$h]}/host/run-host" --data "$work/data$h" --set "$setting=${values[1]}" >/dev/null
  counts[set$h]=$(count "${hosts[$h]}/host/run-host" --data "$work/data$h" --set "$setting=${values[0]}")
  counts[get$h]=$(count "${hosts[$h]}/host/run-host" --data "$work/data$h" --get "$setting")
done
for ((run = 0; run < runs; run++)); do
  for d in "${delays[@]}"; do
    for h in "${!hosts[@]}"; do
      host="${hosts[$h]}/host/run-host"
      times[set$h-$d]+="$(seconds "$d" "$host" --data "$work/data$h" --set "$setting=${values[$((run % 2))]}") "
      times[get$h-$d]+="$(seconds "$d" "$host" --data "$work/data$h" --get "$setting") "
    done
  done
done

printf 'load average: %s; median of %d runs in turns; data in %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)" "$runs" \
  "$(dirname "$work")"
header=$(printf '%-26s %8s %7s' "" flushes writes)
for d in "${delays[@]}"; do header+=$(printf ' %9s' "$d ms"); done
echo "$header"
for what in set get; do
  for h in "${!hosts[@]}"; do
    read -r flushes writes <<<"${counts[$what$h]}"
    line=$(printf '%-26s %8d %7d' "--$what (${names[$h]})" "$flushes" "$writes")
    for d in "${delays[@]}"; do
      # shellcheck disable=SC2086
      line+=$(printf ' %7s s' "$(median ${times[$what$h-$d]})")
    done
    echo "$line"
  done
done
