#!/usr/bin/env bash
# Runs the fuzz targets (tests/fuzz, docs/fuzzing.md) for longer than the
# test run does: builds build-fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each target named (all by default)
# from its committed corpus, several at a time.
#
#   scripts/fuzz.sh [-t SECONDS | -r RUNS] [-j JOBS] [-m] [TARGET...]
#     -t  seconds per target (default 60)
#     -r  inputs per target instead of a time
#     -j  targets run at once (default 2)
#     -m  merge what the runs found new into the committed corpus (minimised)
#
# Each run's log is build-fuzz/fuzz-logs/<target>.log; a crashing input is
# build-fuzz/tests/fuzz/work/<target>/crash-*. The summary gives each target's
# inputs run, edge coverage and whether it failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=60 runs= jobs=2 merge=no
while getopts "t:r:j:m" option; do
  case $option in
    t) seconds=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    m) merge=yes ;;
    *) sed -n '2,16p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZVM_WITH_JAVA=OFF -DZVM_FUZZ=ON -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/clang.cmake" "${launcher[@]}" >/dev/null
cmake --build build-fuzz --target zvm_fuzz_targets -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for file in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$file" _fuzz.cpp)
    targets+=("$name")
  done
fi
LIMIT=-max_total_time=$seconds
[ -n "$runs" ] && LIMIT=-runs=$runs
export LIMIT
mkdir -p build-fuzz/fuzz-logs

run() {
  tests/fuzz/run_target.sh "build-fuzz/tests/fuzz/fuzz_$1" "tests/fuzz/corpus/$1" "build-fuzz/tests/fuzz/work/$1" \
    "$LIMIT" >"build-fuzz/fuzz-logs/$1.log" 2>&1
}
export -f run
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run {}' || true

printf '%-12s %12s %8s  %s\n' target inputs edges result
for name in "${targets[@]}"; do
  log=build-fuzz/fuzz-logs/$name.log
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  result=ok
  grep -qE '^==[0-9]+==ERROR|fuzz check failed|^SUMMARY' "$log" && result="FAILED (see $log)" && status=1
  printf '%-12s %12s %8s  %s\n' "$name" "${inputs:-?}" "${edges:-?}" "$result"
  if [ "$merge" = yes ] && [ "$result" = ok ]; then
    "build-fuzz/tests/fuzz/fuzz_$name" -merge=1 "tests/fuzz/corpus/$name" \
      "build-fuzz/tests/fuzz/work/$name/new" >/dev/null 2>&1
  fi
done
exit $status
