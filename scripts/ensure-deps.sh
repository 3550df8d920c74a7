#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing. The Java runtime is the full
# one (openjdk-17-jre beside the headless JDK): the host's window needs its windowing library. A
# machine without a display (CI) runs the same runtime headless; the test of the window draws it on a
# virtual display (xvfb).
set -euo pipefail
packages=(cmake ninja-build g++ python3 openjdk-17-jdk-headless openjdk-17-jre libgtest-dev libgmock-dev
  zlib1g-dev xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
