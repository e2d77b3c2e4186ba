#!/bin/bash
# Runs a libFuzzer target for a bounded time, seeded with sample files (the module reader's
# with its sample modules, the Jexa7 lexer's with its source corpus).
# Usage: run_fuzz.sh FUZZER SEED_DIR SECONDS [SEED_PATTERN (default *.qzm)]
set -eu
fuzzer=$1 fixtures=$2 seconds=$3 pattern=${4:-*.qzm}
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/$(basename "$fuzzer").XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/seeds"
# shellcheck disable=SC2086
cp "$fixtures"/$pattern "$work/seeds/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 corpus seeds
