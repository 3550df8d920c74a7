#!/usr/bin/env bash
# Idle benchmark: runs the headless host for 60 seconds (or the seconds given)
# and prints the processor time it used, as a share of one core; an idle
# controller must stay under 5 %. A second, shorter run with the pass-counting
# build of the library prints the mean processor time of one main-cycle pass.
# Not part of the tests; see docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
warmup=15
limit=5

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zorvovm_host zvmjvmcycle >/dev/null

java=/usr/lib/jvm/java-17-openjdk-amd64/bin/java
jar=build/host/zorvovm-host.jar
data=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -TERM "$pid" 2>/dev/null || true; fi
  rm -rf "$data"
}
trap cleanup EXIT

# Processor time of a process so far, in clock ticks (user + system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Starts the headless host in the background: as ./run.sh starts it, or with
# another build of the library.
start_host() {
  local library=$1 log=$2
  if [ -z "$library" ]; then
    build/host/run-host --headless --data "$data/run" </dev/null >"$log" 2>&1 &
  else
    "$java" -Dzorvovm.library="$library" -cp "$jar" de.zorvo.zorvovm.Main --headless --data "$data/run" \
      </dev/null >"$log" 2>&1 &
  fi
  pid=$!
  sleep "$warmup"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "The host did not start:" >&2
    cat "$log" >&2
    exit 2
  fi
}

stop_host() {
  kill -TERM "$pid"
  wait "$pid" || true
  pid=
}

echo "Idle controller in the headless host: measuring $seconds s after $warmup s of start-up..."
start_host "" "$data/host.log"
ticks0=$(cpu_ticks "$pid")
time0=$(date +%s.%N)
sleep "$seconds"
ticks1=$(cpu_ticks "$pid")
time1=$(date +%s.%N)
stop_host
share=$(awk -v t0="$ticks0" -v t1="$ticks1" -v s0="$time0" -v s1="$time1" -v hz="$(getconf CLK_TCK)" \
  'BEGIN { cpu = (t1 - t0) / hz; wall = s1 - s0;
           printf "%.2f s of processor time in %.1f s: %.2f %% of one core\n", cpu, wall, 100 * cpu / wall }')
echo "$share"

echo "Mean cost of one main-cycle pass (pass-counting library, 10 s)..."
ZVM_CYCLE_REPORT=1 start_host "$PWD/build/tests/jvm/libzvmjvmcycle.so" "$data/count.log"
sleep 5
stop_host
grep "main-cycle passes" "$data/count.log" || echo "no pass report" >&2

percent=$(echo "$share" | sed -E "s/.*: ([0-9.]+) %.*/\1/")
if awk -v p="$percent" -v l="$limit" 'BEGIN { exit !(p < l) }'; then
  echo "OK: below $limit % of one core."
else
  echo "TOO HIGH: $percent % is not below $limit % of one core."
  exit 1
fi
