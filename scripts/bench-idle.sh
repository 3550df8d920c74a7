#!/usr/bin/env bash
# Idle benchmark: runs the headless host, on a new data directory and on a
# commissioned plant (article 1, the solar scheme 1-1-1, commissioning
# completed: the control runs every second; run for a minute of controller time
# before, so that its first run's save lies behind it), beside two bare JVMs, one whose main
# thread sleeps and one whose main thread wakes up every 20 ms (as the idle
# controller must, for its tick), all at once. After 30 s of start-up (the
# JIT compiler's first work, and on the plant the save of the restart that the
# solar function control counts at every start, some 20 s in) it measures the steady
# state for 30 seconds, or the seconds given, and stops the hosts only after
# that (their stop's save is not counted): the processor time each used, as a
# share of one core, the wake-ups of all its threads per second (their
# voluntary context switches: each ends a wait) beside all their switches
# (the machine's preemptions too), and the host's busiest threads. A second run with the pass-counting
# build of the library prints the main-cycle passes and the calls from the
# library into Java per second, and the mean processor time of one pass.
#
# Fails when the main kernel thread (the host's busiest) of either host of this
# build wakes up more than 52 times a second, or the whole host more than 60
# times a second more than the sleeping JVM. Not part of the tests; see
# docs/benchmarks.md.
#
#   scripts/bench-idle.sh [SECONDS]
#   BASE=/other/checkout/build scripts/bench-idle.sh   # also that build's host, side by side
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
warmup=30
max_kernel_rate=52
max_more_than_sleeper=60

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zorvovm_host zorvovm_host_archive zvmjvmcycle >/dev/null

java=/usr/lib/jvm/java-17-openjdk-amd64/bin/java
jar=build/host/zorvovm-host.jar
data=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT

# The bare JVM: its main thread sleeps, or parks for the microseconds given in
# a loop.
mkdir -p "$data/bare"
cat >"$data/bare/Bare.java" <<'EOF'
import java.util.concurrent.locks.LockSupport;

public class Bare {
    public static void main(String[] args) throws InterruptedException {
        long micros = Long.parseLong(args[0]);
        if (micros == 0) {
            Thread.sleep(Long.MAX_VALUE);
        }
        for (;;) {
            LockSupport.parkNanos(micros * 1000);
        }
    }
}
EOF
"${java%/java}/javac" -d "$data/bare" "$data/bare/Bare.java"

# Processor time of a process so far, in clock ticks (user + system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Context switches of each thread of a process so far, as "tid name all
# voluntary" lines (a thread that ended meanwhile no longer counts; the JVMs
# start no threads while idle). The involuntary ones are the machine's load
# taking the processor from a running thread.
thread_switches() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" -v name="$(tr ' ' '_' <"$task/comm" 2>/dev/null)" \
      '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } /^voluntary_ctxt_switches/ { v = $2 }
       END { print tid, name, n + 0, v + 0 }' "$task/status" 2>/dev/null || true
  done
}

# The headless console stops the host at the end of its input: the processes
# read a pipe that this script holds open, which never ends and never wakes them.
mkfifo "$data/input"
exec 3<>"$data/input"
start() {
  local log=$1
  shift
  "$@" <"$data/input" >"$log" 2>&1 &
  pids+=($!)
}

running() {
  for p in "$@"; do
    if ! kill -0 "$p" 2>/dev/null; then
      echo "A process did not start:" >&2
      cat "$data"/*.log >&2
      exit 2
    fi
  done
}

hosts=("$PWD/build")
[ -n "${BASE:-}" ] && hosts+=("$(cd "$BASE" && pwd)")
echo "Idle controller in the headless host beside two bare JVMs: measuring $seconds s after $warmup s of start-up..."
declare -A label
measured=()
checked=()
for h in "${!hosts[@]}"; do
  start "$data/host$h.log" "${hosts[$h]}/host/run-host" --headless --data "$data/run$h"
  measured+=("${pids[-1]}")
  label[${pids[-1]}]="headless host, new data directory (${hosts[$h]})"
  [ "$h" = 0 ] && checked+=("${pids[-1]}")
  "${hosts[$h]}/host/run-host" --data "$data/plant$h" --article 1 --set Solar_SystemId=1-1-1 \
    --set InbetriebnahmeAbgeschlossen=Ja >/dev/null
  # The first run of a newly set-up plant saves once, some 20 s in (its
  # first second of control marks the holiday function's day stamp valid): a
  # minute of controller time before the measured start leaves the steady
  # state to measure.
  printf 'advance 1m\nquit\n' | "${hosts[$h]}/host/run-host" --headless --article 1 --data "$data/plant$h" >/dev/null
  start "$data/plant$h.log" "${hosts[$h]}/host/run-host" --headless --article 1 --data "$data/plant$h"
  measured+=("${pids[-1]}")
  label[${pids[-1]}]="headless host, commissioned plant (${hosts[$h]})"
  [ "$h" = 0 ] && checked+=("${pids[-1]}")
done
start "$data/sleep.log" "$java" -cp "$data/bare" Bare 0
sleeper=${pids[-1]}
label[$sleeper]="bare JVM, main thread sleeps"
start "$data/park.log" "$java" -cp "$data/bare" Bare 20000
label[${pids[-1]}]="bare JVM, main thread wakes / 20 ms"
measured+=("$sleeper" "${pids[-1]}")
sleep "$warmup"
running "${measured[@]}"
declare -A cpu0 cpu1
for p in "${measured[@]}"; do
  cpu0[$p]=$(cpu_ticks "$p")
  thread_switches "$p" >"$data/switches0.$p"
done
time0=$(date +%s.%N)
sleep "$seconds"
for p in "${measured[@]}"; do
  cpu1[$p]=$(cpu_ticks "$p")
  thread_switches "$p" >"$data/switches1.$p"
done
time1=$(date +%s.%N)
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
pids=()

hz=$(getconf CLK_TCK)
span=$(awk -v a="$time0" -v b="$time1" 'BEGIN { print b - a }')
# share PID: processor share in percent.
share() { awk -v a="${cpu0[$1]}" -v b="${cpu1[$1]}" -v s="$span" -v hz="$hz" 'BEGIN { printf "%.2f", 100 * (b - a) / hz / s }'; }
# Wake-ups per second of each thread present at both ends, busiest first:
# "rate name voluntary-rate".
thread_rates() {
  awk -v s="$span" 'NR == FNR { before[$1] = $3; voluntary[$1] = $4; next }
    ($1 in before) { printf "%.1f %s %.1f\n", ($3 - before[$1]) / s, $2, ($4 - voluntary[$1]) / s }' \
    "$data/switches0.$1" "$data/switches1.$1" | sort -rn
}
# Wake-ups per second of a process: its threads' voluntary switches (each
# ends a wait); all switches, the machine's preemptions too, with "all".
rate() { thread_rates "$1" | awk -v all="${2:-}" '{ n += all ? $1 : $3 } END { printf "%.0f", n }'; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-60s %8s %12s %14s\n' "" "CPU" "wake-ups/s" "switches/s"
for p in "${measured[@]}"; do
  printf '%-60s %6s %% %12s %14s\n' "${label[$p]}" "$(share "$p")" "$(rate "$p")" "$(rate "$p" all)"
done
sleep_share=$(share "$sleeper")
sleep_rate=$(rate "$sleeper")
status=0
for p in "${measured[@]}"; do
  [ "$p" = "$sleeper" ] && break
  echo "${label[$p]}: $(awk -v h="$(share "$p")" -v s="$sleep_share" \
    'BEGIN { if (s > 0) printf "%.1f", h / s; else print "inf" }') times the sleeping JVM's processor time," \
    "$(($(rate "$p") - sleep_rate)) wake-ups a second more; its busiest threads (wake-ups/s):"
  thread_rates "$p" | head -6 | awk '{ printf "    %7.1f  %-18s (%.1f of them voluntary)\n", $1, $2, $3 }'
  [[ " ${checked[*]} " == *" $p "* ]] || continue
  kernel_rate=$(thread_rates "$p" | sort -k3 -rn | awk '$2 ~ /^zvm-kernel/ { printf "%.0f", $3; exit }')
  if [ "${kernel_rate:-0}" -gt "$max_kernel_rate" ]; then
    echo "TOO MANY WAKE-UPS OF THE MAIN KERNEL THREAD (${label[$p]}): $kernel_rate a second, more than $max_kernel_rate."
    status=1
  fi
  if [ $(($(rate "$p") - sleep_rate)) -gt "$max_more_than_sleeper" ]; then
    echo "TOO MANY WAKE-UPS (${label[$p]}): $(rate "$p") a second, more than the sleeping JVM's $sleep_rate + $max_more_than_sleeper."
    status=1
  fi
done

echo "Main-cycle passes and calls into Java (pass-counting library, $((warmup + 10)) s)..."
start "$data/count.log" env ZVM_CYCLE_REPORT="$warmup" "$java" -Dzorvovm.library="$PWD/build/tests/jvm/libzvmjvmcycle.so" \
  -cp "$jar" de.zorvo.zorvovm.Main --headless --data "$data/count"
counter=${pids[-1]}
sleep $((warmup + 10))
running "$counter"
kill -TERM "$counter"
wait "$counter" || true
pids=()
grep "main-cycle passes" "$data/count.log" || echo "no pass report" >&2

[ "$status" -eq 0 ] && echo "OK: the main kernel thread wakes at most $max_kernel_rate times a second," \
  "the host at most $max_more_than_sleeper times a second more than the sleeping JVM."
exit "$status"
