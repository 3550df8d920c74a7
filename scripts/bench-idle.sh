#!/usr/bin/env bash
# Idle benchmark: runs the headless host beside two bare JVMs, one whose main
# thread sleeps and one whose main thread wakes up every 5 ms, all three at
# once, and after 15 s of start-up measures for 30 seconds (or the seconds
# given) the processor time each used, as a share of one core, and the
# wake-ups of all its threads (context switches) per second. A second run with
# the pass-counting build of the library prints the main-cycle passes and the
# calls from the library into Java per second, and the mean processor time of
# one pass. Fails when the idle host wakes up more than 250 times a second or
# costs more than 6 times the sleeping JVM. Not part of the tests; see
# docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
warmup=15
max_wakeups=250
max_times=6

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zorvovm_host zvmjvmcycle >/dev/null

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
# Context switches of all threads of a process so far (a thread that ended
# meanwhile no longer counts; the JVMs start no threads while idle).
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

start() {
  local log=$1
  shift
  "$@" </dev/null >"$log" 2>&1 &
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

echo "Idle controller in the headless host beside two bare JVMs: measuring $seconds s after $warmup s of start-up..."
start "$data/host.log" build/host/run-host --headless --data "$data/run"
host=${pids[-1]}
start "$data/sleep.log" "$java" -cp "$data/bare" Bare 0
sleeper=${pids[-1]}
start "$data/park.log" "$java" -cp "$data/bare" Bare 5000
parker=${pids[-1]}
sleep "$warmup"
running "$host" "$sleeper" "$parker"
declare -A cpu0 sw0 cpu1 sw1
for p in "$host" "$sleeper" "$parker"; do cpu0[$p]=$(cpu_ticks "$p"); sw0[$p]=$(switches "$p"); done
time0=$(date +%s.%N)
sleep "$seconds"
for p in "$host" "$sleeper" "$parker"; do cpu1[$p]=$(cpu_ticks "$p"); sw1[$p]=$(switches "$p"); done
time1=$(date +%s.%N)
for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
pids=()

hz=$(getconf CLK_TCK)
# share PID: processor share in percent; rate PID: wake-ups per second.
share() { awk -v a="${cpu0[$1]}" -v b="${cpu1[$1]}" -v s0="$time0" -v s1="$time1" -v hz="$hz" \
  'BEGIN { printf "%.2f", 100 * (b - a) / hz / (s1 - s0) }'; }
rate() { awk -v a="${sw0[$1]}" -v b="${sw1[$1]}" -v s0="$time0" -v s1="$time1" \
  'BEGIN { printf "%.0f", (b - a) / (s1 - s0) }'; }
host_share=$(share "$host")
sleep_share=$(share "$sleeper")
host_rate=$(rate "$host")
printf '%-34s %8s %12s\n' "" "CPU" "wake-ups/s"
printf '%-34s %6s %% %12s\n' "headless host" "$host_share" "$host_rate"
printf '%-34s %6s %% %12s\n' "bare JVM, main thread sleeps" "$sleep_share" "$(rate "$sleeper")"
printf '%-34s %6s %% %12s\n' "bare JVM, main thread wakes / 5 ms" "$(share "$parker")" "$(rate "$parker")"
times=$(awk -v h="$host_share" -v s="$sleep_share" 'BEGIN { if (s > 0) printf "%.1f", h / s; else print "inf" }')
echo "The host costs $times times the sleeping JVM."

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

status=0
if [ "$host_rate" -gt "$max_wakeups" ]; then
  echo "TOO MANY WAKE-UPS: $host_rate a second, more than $max_wakeups."
  status=1
fi
if awk -v t="$times" -v l="$max_times" 'BEGIN { exit !(t == "inf" || t > l) }'; then
  echo "TOO COSTLY: $times times the sleeping JVM, more than $max_times."
  status=1
fi
[ "$status" -eq 0 ] && echo "OK: at most $max_wakeups wake-ups a second and $max_times times the sleeping JVM."
exit "$status"
