#!/usr/bin/env bash
# Command-line benchmark: how long the host takes for a `--get` and for a
# `--set` (which saves), against the start of a bare JVM that does nothing,
# run in turns so that the machine's load meets all alike. Each figure is the
# median of RUNS runs (default 7), on a data directory of its own that a first
# `--set` made. Fails when a `--set` takes more than 0.5 s or a `--get` more
# than 0.3 s beyond the bare JVM's start.
#
#   scripts/bench-host.sh [RUNS]
#   BASE=/other/checkout/build scripts/bench-host.sh   # also that build's host, side by side
#   DATA_ROOT=/dev/shm scripts/bench-host.sh           # data directories there
#
# A save writes some 730 blocks and flushes them to the disk eight times (at
# the points where their order matters: scripts/bench-flush.sh counts them),
# so on a busy disk the --set figure is still partly the disk's; DATA_ROOT on
# a memory file system shows the rest.
#
# Builds build/ first (JDK 17). Not part of the tests; see docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
max_set=0.5
max_get=0.3

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zorvovm zorvovm_host zorvovm_host_archive >/dev/null

java=/usr/lib/jvm/java-17-openjdk-amd64/bin/java
work=$(mktemp -d -p "${DATA_ROOT:-${TMPDIR:-/tmp}}")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bare"
cat >"$work/bare/Bare.java" <<'EOF'
public class Bare {
    public static void main(String[] args) {}
}
EOF
"${java%/java}/javac" -d "$work/bare" "$work/bare/Bare.java"

hosts=("$PWD/build")
[ -n "${BASE:-}" ] && hosts+=("$(cd "$BASE" && pwd)")
setting=Heizung_Heizkreis3_TSommerNacht

# Seconds the command took (it must succeed).
seconds() {
  local begin end
  begin=$(date +%s%N)
  "$@" >"$work/out" 2>&1 || { cat "$work/out"; echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  awk -v b="$begin" -v e="$end" 'BEGIN {printf "%.3f", (e - b) / 1e9}'
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

declare -A times
for h in "${!hosts[@]}"; do
  mkdir -p "$work/data$h"
  "${hosts[$h]}/host/run-host" --data "$work/data$h" --set "$setting=15" >/dev/null
done
for ((run = 0; run < runs; run++)); do
  times[bare]+="$(seconds "$java" -cp "$work/bare" Bare) "
  for h in "${!hosts[@]}"; do
    host="${hosts[$h]}/host/run-host"
    times[get$h]+="$(seconds "$host" --data "$work/data$h" --get "$setting") "
    times[set$h]+="$(seconds "$host" --data "$work/data$h" --set "$setting=$((15 + run % 2))") "
  done
done

# shellcheck disable=SC2086
bare=$(median ${times[bare]})
printf 'load average: %s; median of %d runs; data in %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)" "$runs" \
  "$(dirname "$work")"
printf '%-44s %7s s\n' "bare JVM start" "$bare"
status=0
for h in "${!hosts[@]}"; do
  for what in get set; do
    # shellcheck disable=SC2086
    took=$(median ${times[$what$h]})
    more=$(awk -v t="$took" -v b="$bare" 'BEGIN {printf "%.3f", t - b}')
    limit=$max_get
    [ "$what" = set ] && limit=$max_set
    verdict=ok
    if awk -v m="$more" -v l="$limit" 'BEGIN {exit !(m > l)}'; then
      verdict="over the $limit s allowed"
      [ "$h" = 0 ] && status=1
    fi
    printf '%-44s %7s s  (%s s more than the bare JVM; %s)\n' "--$what (${hosts[$h]})" "$took" "$more" "$verdict"
  done
done
exit $status
