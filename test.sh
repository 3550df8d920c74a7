#!/usr/bin/env bash
# Builds everything and runs every test:
#   build/        the library, the Java host, unit tests and JVM integration tests
#   build-asan/   the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer
#   build-tsan/   the concurrency stress tests under ThreadSanitizer
#   build-clang/  the library and the unit tests again with clang, the second compiler
#   build-fuzz/   the fuzz targets (clang's libFuzzer with both sanitizers), each for a few seconds
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
jobs=$(nproc)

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

# All five trees are built first; then their tests run, the plain tree's beside the others.
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON
cmake --build build -j "$jobs"
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DZVM_SANITIZE=ON -DZVM_WITH_JAVA=OFF
cmake --build build-asan -j "$jobs"
configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_TSAN=ON -DZVM_WITH_JAVA=OFF
cmake --build build-tsan -j "$jobs" --target zvm_stress_targets
configure build-clang -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=OFF -DZVM_WHOLE_TEST_PROGRAMS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang.cmake"
cmake --build build-clang -j "$jobs"
configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=OFF -DZVM_FUZZ=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang.cmake"
cmake --build build-fuzz -j "$jobs" --target zvm_fuzz_targets

# The plain tree's tests in the background. Its JVM tests mostly wait on the
# controller's real time: beside its busy tests (a "cores" slot each, one per
# core) two JVM tests a core run (a "jvms" slot each), and the sanitizer and
# second compiler's runs below fill the cores meanwhile.
slots() {
  local i
  for ((i = 0; i < $1; i++)); do printf '%s{"id": "%d", "slots": 1}' "$([ "$i" -gt 0 ] && echo ', ')" "$i"; done
}
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [%s], "jvms": [%s]}]}\n' \
  "$(slots "$jobs")" "$(slots $((2 * jobs)))" >build/test-resources.json
plain_log=build/Testing/test-sh.log
mkdir -p build/Testing
ctest --test-dir build --output-on-failure -j $((3 * jobs)) --resource-spec-file "$PWD/build/test-resources.json" \
  >"$plain_log" 2>&1 &
plain=$!
trap 'kill "$plain" 2>/dev/null || true' EXIT

ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -L 'unit|stress' -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -L stress -j "$jobs"
ctest --test-dir build-clang --output-on-failure -L unit -j "$jobs"

plain_status=0
wait "$plain" || plain_status=$?
trap - EXIT
cat "$plain_log"
[ "$plain_status" -eq 0 ] || exit "$plain_status"

# Each target from its committed corpus for ZVM_FUZZ_SECONDS (5): a fault
# that the corpus or a short run finds shows at once. Longer runs:
# scripts/fuzz.sh (docs/fuzzing.md). Alone on the cores, so that each target
# gets its whole time.
ctest --test-dir build-fuzz --output-on-failure -L fuzz -j "$jobs"
