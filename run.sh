#!/usr/bin/env bash
# Builds everything and runs the controller in the Java host. Options go to the host (--help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/ensure-deps.sh
echo "Building the controller and its host (the first build takes a while)..." >&2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build build -j "$(nproc)" --target zorvovm zorvovm_host >/dev/null
exec build/host/run-host "$@"
