#!/usr/bin/env bash
# The power-cut states of a save, as the JVM test jvm_storage_crash_states makes them, but as many
# as asked for and with any seed: the writes and syncs of one save go through the host's storage to
# its files and are recorded; each state keeps every write a sync of its file covered and, of each
# later one, each aligned 512-byte sector or not, at random, and is loaded by the controller's
# start-up read, which must find each settings block all old or all new and a whole copy of each
# storage target. The seed is printed, so that a failing run can be repeated.
#
#   scripts/crash-states.sh [STATES [SEED]]      # default 5000 states, a new seed
#
# Builds what it needs in build/ first (JDK 17). Not part of the tests (ctest runs 300 states).
set -euo pipefail
cd "$(dirname "$0")/.."
states=${1:-5000}
seed=${2:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j 4 --target zvmjvmtest zvm_jvm_tests zorvovm_host >/dev/null

java=/usr/lib/jvm/java-17-openjdk-amd64/bin/java
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "seed $seed, $states states"
# Only the failures, the counts and the verdict; the controller's own lines of each start are many.
"$java" -Dzvm.test.library="$PWD/build/tests/jvm/libzvmjvmtest.so" -Dzorvovm.data="$work/data" \
  -cp "$PWD/build/tests/jvm/zvm-jvm-tests.jar:$PWD/build/host/zorvovm-host.jar" \
  de.zorvo.zorvovm.jvmtest.CrashStateTest "$states" "$seed" | grep -v '^Storage: '
