#!/bin/bash
# Runs one of the viewer's fuzz targets for a bounded time, seeded with every file of the seed
# folders that exist (the real test images when present, generated fixtures).
# Usage: run_fuzz.sh FUZZER SECONDS MAX_LEN SEED_DIR...
set -eu
fuzzer=$1 seconds=$2 maxlen=$3
shift 3
mkdir -p "${VANTOR_TEST_ROOT:-/tmp}"
work=$(mktemp -d "${VANTOR_TEST_ROOT:-/tmp}/viewer-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus" "$work/seeds"
# Files under 1 MB: find rounds a size up to its unit, so "-size -1M" would take only empty files.
for dir in "$@"; do
  if [ -d "$dir" ]; then
    find "$dir" -maxdepth 1 -type f -size -1024k -exec cp {} "$work/seeds/" \;
  fi
done
cd "$work"
export VANTOR_PREFIX="$work/prefix" VANTOR_MESSAGES=log:/dev/null
"$fuzzer" -max_total_time="$seconds" -seed=1 -timeout=10 -rss_limit_mb=2048 -max_len="$maxlen" \
    -print_final_stats=1 corpus seeds
