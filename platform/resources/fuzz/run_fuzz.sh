#!/bin/bash
# Runs the bundle reader's fuzz target for a bounded time, seeded with the shipped bundles.
# Usage: run_fuzz.sh FUZZER BUNDLE_DIR SECONDS
set -eu
fuzzer=$1 bundles=$2 seconds=$3
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/bundle-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/seeds"
cp "$bundles"/KVO_ENG.json "$bundles"/YRN_ENG.json "$work/seeds/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 corpus seeds
