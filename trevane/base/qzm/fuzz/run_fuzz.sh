#!/bin/bash
# Runs the module reader's fuzz target for a bounded time, seeded with the sample modules.
# Usage: run_fuzz.sh FUZZER FIXTURE_DIR SECONDS
set -eu
fuzzer=$1 fixtures=$2 seconds=$3
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/qzm-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/seeds"
cp "$fixtures"/*.qzm "$work/seeds/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 corpus seeds
