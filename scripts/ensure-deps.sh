#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing. The Java runtime is the full
# one (openjdk-17-jre beside the headless JDK): the host's window needs its windowing library. A
# machine without a display (CI) runs the same runtime headless; the tests of the window draw it on a
# virtual display (xvfb), one of them under a window manager (openbox), which are tried but not
# required: without Xvfb those tests are skipped, without openbox the one under it.
# strace is the flush benchmark's (scripts/bench-flush.sh): it counts the storage's flushes and delays them.
set -euo pipefail
packages=(cmake ninja-build g++ clang python3 openjdk-17-jdk-headless openjdk-17-jre libgtest-dev libgmock-dev
  zlib1g-dev libclang-rt-dev strace)
optional=(xvfb openbox)

# One query for all of them: the packages not installed.
missing_of() {
  local installed
  # dpkg-query fails for a package it has never heard of: that one is missing, not the rest.
  installed=$(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null | awk '/install ok installed$/ {print $1}' || true)
  local p
  for p in "$@"; do
    grep -qx -- "$p" <<<"$installed" || echo "$p"
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_optional < <(missing_of "${optional[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
install() {
  "${sudo_cmd[@]}" apt-get update -qq && "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@"
}
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]} ${missing_optional[*]}"
  install "${missing[@]}" "${missing_optional[@]}" || install "${missing[@]}"
elif ! install "${missing_optional[@]}" >/dev/null 2>&1; then
  echo "Not installed (optional): ${missing_optional[*]}; the window's tests that need them are skipped."
fi
