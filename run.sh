#!/usr/bin/env bash
# Builds what changed and runs the controller in the Java host. Options go to the host (--help).
# The host runs in the directory this was started from, so that the paths given to it are the
# user's; the build stays in the checkout.
set -euo pipefail
# The host cannot start in a current folder that was deleted: said in one line, before the build,
# which ends with "Nothing was changed." where the command line changes settings, as the host's
# refusals do.
if ! pwd -P >/dev/null 2>&1; then
  changes=
  for word do
    case $word in
      --set|--set=*|--set-raw|--set-raw=*|--import|--import=*) changes=' Nothing was changed.' ;;
    esac
  done
  echo "Error: the current folder was deleted: change to a folder that exists and start again.$changes" >&2
  exit 4
fi
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build"
log="$build/run-build.log"
# The packages are looked at once the tools are missing or nothing is configured yet.
if [ ! -f "$build/build.ninja" ] || ! command -v cmake >/dev/null || ! command -v ninja >/dev/null \
    || ! command -v java >/dev/null; then
  "$here/scripts/ensure-deps.sh"
fi

# Configured once: afterwards the build files run CMake again by themselves when a CMake file
# changed.
if [ ! -f "$build/build.ninja" ] || ! grep -qx 'ZVM_WITH_JAVA:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  echo "Configuring the build..." >&2
  mkdir -p "$build"
  if ! cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVM_WITH_JAVA=ON >"$log" 2>&1; then
    cat "$log" >&2
    echo "The build could not be configured (CMake's messages are above)." >&2
    exit 1
  fi
fi

# Quiet when nothing changed; says so when it builds; shows the compiler's messages when it fails.
: >"$log"
set +e
ninja -C "$build" -j "$(nproc)" zorvovm zorvovm_host zorvovm_host_archive 2>&1 | {
  told=
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [ -z "$told" ] && [[ $line == \[*/*\]* ]] && [[ $line != *"Re-checking globbed"* ]]; then
      echo "Building the controller and its host (a first build takes a while)..." >&2
      told=1
    fi
  done
}
built=${PIPESTATUS[0]}
set -e
if [ "$built" -ne 0 ]; then
  grep -v '^\[[0-9]*/[0-9]*\] ' "$log" >&2 || true
  echo "The build failed: the compiler's messages are above (all of the build's output in $log)." >&2
  exit 1
fi

# The controller's reset (a remote peer's reset or update) ends the host with status 75 once what
# changed is saved: it starts again with the same options, as the device restarts. The host runs
# in the background so that a signal to this script alone reaches it too; its standard input
# stays the script's. A background job ignores Ctrl-C: it reaches the host as a SIGTERM from here.
# A stop of the whole group (a closed terminal, timeout, a service manager) reaches the host
# twice, from the system and from here: the host takes any request after the first as a further
# one, which never cuts its save short. This script ends when the host has ended, with its status;
# a signal that comes while it restarts the host ends the restart, before or after the new host
# began.
restart=75
child=
stopped=
passed=
pass_on() {
  # The first request's status stands; later ones are passed on as well. A host that ended just
  # before (a stop of the whole group reaches it too) takes no signal: that is no failure of this
  # script, which runs under set -e.
  stopped=${stopped:-$1}
  passed=${passed:-$2}
  if [ -n "$child" ]; then
    kill "-$2" "$child" 2>/dev/null || true
  fi
  return 0
}
trap 'pass_on 130 TERM' INT
trap 'pass_on 143 TERM' TERM
trap 'pass_on 129 HUP' HUP
while :; do
  [ -z "$stopped" ] || exit "$stopped"
  "$build/host/run-host" "$@" <&0 &
  child=$!
  # A signal trapped while the host was being started found no host to pass it to.
  [ -z "$stopped" ] || kill "-$passed" "$child" 2>/dev/null || true
  status=0
  wait "$child" || status=$?
  # A trapped signal ends the wait early: wait for the host's own end.
  while kill -0 "$child" 2>/dev/null; do
    status=0
    wait "$child" || status=$?
  done
  child=
  # The host's end stands where the signal cut short what its stop waited on (status 1); the
  # signal passed on ends it with that signal's status, told as
  # the signal this script got (a Ctrl-C passed on as SIGTERM: 130), as does a stop that had
  # ended well before the signal reached the host, and no restart follows a signal.
  if [ -n "$stopped" ]; then
    if [ "$status" -eq $((128 + $(kill -l "$passed"))) ] || [ "$status" -eq "$restart" ] || [ "$status" -eq 0 ]; then
      exit "$stopped"
    fi
    exit "$status"
  fi
  if [ "$status" -ne "$restart" ]; then
    exit "$status"
  fi
  echo "Restarting the controller..." >&2
done
