#!/usr/bin/env bash
# Builds everything and runs every test: usage below says in which trees, what each checks, where
# the results go and how to run a tree's tests again (./test.sh --help). It takes no other argument:
# one is refused before anything is installed or built.
set -euo pipefail
cd "$(dirname "$0")"
usage() {
  cat <<'EOF'
Usage: ./test.sh
Builds everything and runs every test, in five build trees beside this script:
  build/        the library, the Java host, the unit tests and the JVM integration tests
  build-asan/   the unit and stress tests under AddressSanitizer and UndefinedBehaviorSanitizer
  build-tsan/   the concurrency stress tests under ThreadSanitizer
  build-clang/  the library and the unit tests again with clang, the second compiler
  build-fuzz/   the fuzz targets (clang's libFuzzer with both sanitizers), each for a few seconds
Missing packages are installed with apt first (scripts/ensure-deps.sh). A first run took about
14 minutes and 4.8 GB of disk on 8 cores, some 50 minutes on 2; later runs rebuild only what
changed.

A heading comes before each tree's build and before its tests, and a failed test's output is shown.
The tests of build-asan/, build-tsan/ and build-clang/ run beside the fuzz targets; their output
follows the targets'. A failed build, or a failed test of build/, ends the run there. The summary
at the end gives each tree's tests passed, skipped and failed (the failed ones by name), the time
of its tests and of its build, and the total, which names the trees not run. Each tree keeps the
output of all its tests in TREE/Testing/Temporary/LastTest.log until ctest runs there again. The
status is 0 where everything was built and every test passed.

To run one tree's tests again, rebuild it (cmake --build TREE; build-tsan/ with --target
zvm_stress_targets, build-fuzz/ with --target zvm_fuzz_targets) and run ctest there as test.sh
does, NAME a regular expression of the tests' names (ctest --test-dir TREE -N lists them):
  ctest --test-dir build -R NAME --output-on-failure
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -L 'unit|stress' -R NAME --output-on-failure
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -L stress -R NAME --output-on-failure
  ctest --test-dir build-clang -L unit -R NAME --output-on-failure
  ctest --test-dir build-fuzz -L fuzz -R NAME --output-on-failure
EOF
}
for argument do
  case $argument in
    -h|--help) ;;
    *)
      echo "test.sh: unknown argument $argument; ./test.sh --help says what it does" >&2
      exit 2
      ;;
  esac
done
if [ $# -gt 0 ]; then
  usage
  exit 0
fi
scripts/ensure-deps.sh
jobs=$(nproc)
began=${EPOCHREALTIME/./}
trees=(build build-asan build-tsan build-clang build-fuzz)
results=$(mktemp -d)
finish() {
  kill $(jobs -p) 2>/dev/null || true
  python3 scripts/test-summary.py "$results" "$(seconds_since "$began")" "${trees[@]}" || true
  rm -rf "$results"
}
trap finish EXIT
# Seconds since a time of $EPOCHREALTIME's without its point (microseconds).
seconds_since() {
  local us=$((${EPOCHREALTIME/./} - $1))
  printf '%d.%06d' $((us / 1000000)) $((us % 1000000))
}
heading() {
  printf '\n==== %s ====\n' "$1"
}
# Configures (see configure) and builds a tree:
#   build_tree TREE CONFIGURE-OPTION... [-- BUILD-OPTION...]
build_tree() {
  local tree=$1 start=${EPOCHREALTIME/./} options=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  shift $(($# > 0))
  heading "$tree/: build"
  echo failed >"$results/$tree.build"
  configure "$tree" "${options[@]}"
  cmake --build "$tree" -j "$jobs" "$@"
  seconds_since "$start" >"$results/$tree.build"
}
# ctest in a tree, its log kept for the summary (the trees whose tests run in the background keep
# their output there): run_tests TREE [ctest options].
run_tests() {
  local tree=$1
  shift
  ctest --test-dir "$tree" --output-on-failure -O "$results/$tree.log" "$@"
}

# The five trees take about 5 GB; a full disk would show only as compiler
# errors deep inside a build.
free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
if [ "${free_kb:-0}" -lt 6000000 ]; then
  echo "test.sh: only $((${free_kb:-0} / 1024)) MB free on this disk; the five build trees need about 5 GB" >&2
fi

# Configures a build tree unless it is configured with these options already:
# its build files run CMake again by themselves when a CMake file changed.
configure() {
  local dir=$1 option setting current=yes
  shift
  [ -f "$dir/build.ninja" ] || current=no
  for option in "$@"; do
    setting=${option#-D}
    grep -qxE "${setting%%=*}:[A-Z]+=${setting#*=}" "$dir/CMakeCache.txt" 2>/dev/null || current=no
  done
  [ "$current" = yes ] || cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

build_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON
# The JVM tests mostly wait on the controller's real time: beside the busy
# tests (a "cores" slot each, one per core) the JVM tests run in "jvms" slots,
# three a core (see tests/CMakeLists.txt). On two cores fewer left the cores
# idle in some of their waits (230 s with one a core, 185 s with two, 171 s with
# three). On eight, with nothing to rebuild, test.sh took 49.2 and 51.2 s with
# two a core, 43.9 and 44.6 s with three and 44.7 s with four, and no more
# processor time with three than with two (once the cores are busy, more hosts
# side by side only live longer, and a host's ticks run for as long as it lives).
jvms=$((3 * jobs))
slots() {
  local i
  for ((i = 0; i < $1; i++)); do printf '%s{"id": "%d", "slots": 1}' "$([ "$i" -gt 0 ] && echo ', ')" "$i"; done
}
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [%s], "jvms": [%s]}]}\n' \
  "$(slots "$jobs")" "$(slots "$jvms")" >build/test-resources.json
heading "build/: tests"
run_tests build -j $((jobs + jvms)) --resource-spec-file "$PWD/build/test-resources.json"

build_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DZVM_SANITIZE=ON -DZVM_WITH_JAVA=OFF
build_tree build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_TSAN=ON -DZVM_WITH_JAVA=OFF \
  -- --target zvm_stress_targets
build_tree build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=OFF -DZVM_WHOLE_TEST_PROGRAMS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang.cmake"
build_tree build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=OFF -DZVM_FUZZ=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang.cmake" -- --target zvm_fuzz_targets

# Each fuzz target from its committed corpus for ZVM_FUZZ_SECONDS (5): a fault
# that the corpus or a short run finds shows at once. Longer runs:
# scripts/fuzz.sh (docs/fuzzing.md). A run lasts its seconds whatever it gets
# of the cores, and twelve targets on eight cores leave half of them idle for
# the second five: the other trees' tests run beside them, at the lowest
# priority (nice 19, a share of about one in seventy beside a target), so that
# they take the cores the targets leave and hardly any the targets use. Their
# output follows the targets'.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  nice -n 19 ctest --test-dir build-asan --output-on-failure -L 'unit|stress' -j "$jobs" \
  >"$results/build-asan.log" 2>&1 &
asan=$!
TSAN_OPTIONS=halt_on_error=1 nice -n 19 ctest --test-dir build-tsan --output-on-failure -L stress -j "$jobs" \
  >"$results/build-tsan.log" 2>&1 &
tsan=$!
nice -n 19 ctest --test-dir build-clang --output-on-failure -L unit -j "$jobs" >"$results/build-clang.log" 2>&1 &
clang=$!
status=0
heading "build-fuzz/: the fuzz targets (the tests of build-asan/, build-tsan/ and build-clang/ run beside them)"
run_tests build-fuzz -L fuzz -j "$jobs" || status=$?
for tree in asan tsan clang; do
  heading "build-$tree/: tests (they ran beside the fuzz targets)"
  wait "${!tree}" || { echo "test.sh: the tests of build-$tree failed (below)" >&2; [ "$status" -ne 0 ] || status=1; }
  cat "$results/build-$tree.log"
done
exit "$status"
