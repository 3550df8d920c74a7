#!/bin/sh
# run_target.sh BINARY CORPUS WORKDIR [LIBFUZZER OPTIONS...]
# Runs a fuzz target on a fresh work corpus seeded from the committed one;
# what it finds new stays in WORKDIR (the committed corpus is only read), a
# crashing input lands in WORKDIR/crash-*.
set -eu
binary=$1 corpus=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/new"
exec "$binary" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" "$@" \
  "$work/new" "$corpus"
