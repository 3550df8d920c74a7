#!/usr/bin/env bash
# Builds everything and runs the controller in the Java host. Options go to the host (--help).
# The host runs in the directory this was started from, so that the paths given to it are the
# user's; the build stays in the checkout.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/ensure-deps.sh"
echo "Building the controller and its host (the first build takes a while)..." >&2
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >/dev/null
cmake --build "$here/build" -j "$(nproc)" --target zorvovm zorvovm_host zorvovm_host_archive >/dev/null
exec "$here/build/host/run-host" "$@"
