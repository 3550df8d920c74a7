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
# Then where a --get's time goes, by phase (median of RUNS runs each, in turns with the bare JVM):
# the launcher's script alone (its java swapped for true), the JVM's start to the host's main (the
# bare JVM's to its main beside it), the command line's and the data directory's checks (most of
# the host's class loading), the library's load, the controller's start without the storage's
# reads, those reads, the first frame after the start, the command, the stop, and the JVM's end.
# The host marks the points with the system property zorvovm.phases (StartPhases), given
# through JDK_JAVA_OPTIONS; a build without it shows no phases.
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
# The bare JVM that says when its main began (milliseconds since the time given).
cat >"$work/bare/BareMain.java" <<'EOF'
public class BareMain {
    public static void main(String[] args) {
        java.time.Instant now = java.time.Instant.now();
        long tenths = (now.getEpochSecond() * 1_000_000_000L + now.getNano() - Long.parseLong(args[0])) / 100_000;
        // Without a Formatter or an indy concatenation, whose classes a bare JVM would load for this alone.
        System.out.println(new StringBuilder("phase main ").append(tenths / 10).append('.').append(tenths % 10));
    }
}
EOF
"${java%/java}/javac" -d "$work/bare" "$work/bare/Bare.java" "$work/bare/BareMain.java"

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

# The phases of a --get, in milliseconds: each run's points (phase NAME MS since its start) and its
# end, made into the spans between them.
sed "s|^java=.*|java=/bin/true|" build/host/run-host >"$work/launcher"
chmod +x "$work/launcher"
# Runs the command with its points marked from BEGIN (nanoseconds since 1970); its points and its
# end in $work/err.
phased() {
  local begin=$1 end
  shift
  JDK_JAVA_OPTIONS="-Dzorvovm.phases=$begin" "$@" >/dev/null 2>"$work/err" || { cat "$work/err"; exit 1; }
  end=$(date +%s%N)
  awk -v b="$begin" -v e="$end" 'BEGIN {printf "phase end %.1f\n", (e - b) / 1e6}' >>"$work/err"
}
declare -A spans
span() { spans[$1]+="$2 "; }
for ((run = 0; run < runs; run++)); do
  begin=$(date +%s%N)
  "$work/launcher" --data "$work/data0" --get "$setting"
  end=$(date +%s%N)
  span launcher "$(awk -v b="$begin" -v e="$end" 'BEGIN {printf "%.1f", (e - b) / 1e6}')"
  begin=$(date +%s%N)
  "$java" -cp "$work/bare" BareMain "$begin" >"$work/err"
  end=$(date +%s%N)
  span bare-main "$(awk '$2 == "main" {print $3}' "$work/err")"
  span bare-end "$(awk -v b="$begin" -v e="$end" 'BEGIN {printf "%.1f", (e - b) / 1e6}')"
  phased "$(date +%s%N)" build/host/run-host --data "$work/data0" --get "$setting"
  grep -q '^phase main ' "$work/err" || { echo "this build marks no phases"; exit $status; }
  while read -r name value; do
    span "$name" "$value"
  done < <(awk '$1 == "phase" {t[$2] = $3} END {
      print "main", t["main"]; print "checks", t["checked"] - t["main"];
      print "library", t["library"] - t["checked"];
      print "controller", t["started"] - t["library"] - t["storage-reads"]; print "storage", t["storage-reads"];
      print "frame", ("frame" in t) ? t["frame"] - t["started"] : 0; print "command", t["commands"] - t["started"];
      print "stop", t["exit"] - t["commands"]; print "end", t["end"] - t["exit"]; print "total", t["end"]}' "$work/err")
done
ms() {
  # shellcheck disable=SC2086
  median ${spans[$1]}
}
printf '\n--get by phase (ms, median of %d runs)\n' "$runs"
printf '%-58s %7s\n' "the launcher's script (java swapped for true)" "$(ms launcher)" \
  "the JVM's start to the host's main, less the launcher" "$(awk -v m="$(ms main)" -v l="$(ms launcher)" 'BEGIN {printf "%.1f", m - l}')" \
  "  (the bare JVM's start to its main)" "$(ms bare-main)" \
  "the command line's and the data directory's checks" "$(ms checks)" \
  "the library's load" "$(ms library)" \
  "the controller's start, less the storage's reads" "$(ms controller)" \
  "the storage's reads at the start" "$(ms storage)" \
  "the first frame, after the start" "$(ms frame)" \
  "the command, after the start" "$(ms command)" \
  "the stop" "$(ms stop)" \
  "the JVM's end" "$(ms end)" \
  "in all" "$(ms total)" \
  "  (the bare JVM in all)" "$(ms bare-end)"
exit $status
