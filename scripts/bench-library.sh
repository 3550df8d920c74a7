#!/usr/bin/env bash
# Library benchmark: what the controller's code costs, apart from the host.
#   - instructions of one simulated second of control on the threaded fake
#     host (scheme 111, 50 ticks of 20 ms and the one-second step), counted by
#     callgrind as the difference of two runs, with the functions that take
#     the most of them;
#   - wall time of one simulated day on the threaded fake host, and its
#     thread hand-overs;
#   - throughput of CRC-32 and CRC-16 beside zlib's crc32 (Google Benchmark);
#   - relocations and relocated read-only data of libzorvovm.so.
# Instruction counts and relocations do not depend on the machine's load; the
# day's wall time and the throughputs do (the load average is printed).
#
#   scripts/bench-library.sh
#   BASE=/other/checkout/build scripts/bench-library.sh   # also that build, side by side
#
# Builds build/ first. Not part of the tests; see docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
short=20
long=80

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zorvovm control_benchmark util_benchmark >/dev/null

builds=("$PWD/build")
[ -n "${BASE:-}" ] && builds+=("$(cd "$BASE" && pwd)")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions of a run of the control benchmark for the simulated seconds given.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/$2.out" "$1/tests/control/control_benchmark" "$3" \
    >/dev/null 2>"$work/$2.log"
  awk '/Collected :/ { print $NF }' "$work/$2.log"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for b in "${!builds[@]}"; do
  build=${builds[$b]}
  echo "== $build"
  first=$(instructions "$build" "short$b" "$short")
  second=$(instructions "$build" "long$b" "$long")
  echo "one simulated second of control: $(awk -v a="$first" -v b="$second" -v n=$((long - short)) \
    'BEGIN { printf "%.3f M instructions", (b - a) / n / 1e6 }') (callgrind, $short s against $long s);" \
    "the functions with the most (self, whole run of $long s):"
  callgrind_annotate "$work/long$b.out" 2>/dev/null | grep -E '^ *[0-9,]+ \( *[0-9.]+%\) ' |
    grep -v 'PROGRAM TOTALS' | head -8 | sed -E 's/ \[[^]]*\]$//; s/\(anonymous namespace\):://g' |
    cut -c1-150 | sed 's/^/    /' || true  # head ends the pipe early
  echo "one simulated day: $("$build/tests/control/control_benchmark" 86400 | head -1)"
  echo "checksums (MB/s):"
  "$build/tests/util/util_benchmark" --benchmark_filter='Crc' --benchmark_min_time=0.2 2>/dev/null |
    awk '/Crc/ { for (i = 1; i <= NF; i++) if ($i ~ /^MB=/) { sub(/^MB=/, "", $i); print "    " $1, $i } }'
  library="$build/libzorvovm.so"
  relative=$(readelf -r -W "$library" | grep -c R_X86_64_RELATIVE || true)
  relro=$(readelf -S -W "$library" | awk '$2 == ".data.rel.ro" { print $6 }')
  relro=$((16#${relro:-0}))
  echo "libzorvovm.so: $(stat -c %s "$library") bytes, $relative relative relocations," \
    "$relro bytes of relocated read-only data (.data.rel.ro)"
done
