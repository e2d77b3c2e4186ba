#!/usr/bin/env bash
# kvoquery_side_by_side.sh [BUILD_DIR] [RUNS] [CATALOGUE GROUP SECTION YEAR]
# `kvoquery lines` as a whole process beside the sqlite3 shell running the very statements it runs
# (written by catalogue_shell_script, with the Jet functions from jet_functions_ext), on the large
# sample installed in a private prefix; both in turn, RUNS times each (11 unless given), section
# 1/1/20 in 1988 unless given:
#   warm: the files in the page cache; goal: within 1.2x.
#   cold: the catalogue and the registry files dropped from the page cache before each run
#         (drop_file_cache, posix_fadvise DONTNEED); goal: within 1.3x.
# Prints the medians, the median of the ratios pair by pair, and the machine's load.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
runs=${2:-11}
catalogue=${3:-1} group=${4:-1} section=${5:-20} year=${6:-1988}
bin=$build/bin
for program in "$bin/kvoquery" "$bin/catalogue_shell_script" \
               "$bin/prepare_large_installation" "$bin/drop_file_cache"; do
    [[ -x $program ]] || { echo "missing $program: build the benchmarks first" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "no sqlite3 shell" >&2; exit 2; }
work=$(mktemp -d /tmp/kvoquery-side-by-side.XXXXXX)
trap 'rm -rf "$work"' EXIT
export VANTOR_PREFIX=$work/prefix VANTOR_MESSAGES=log:$work/messages.txt
mkdir -p "$VANTOR_PREFIX"
VANTOR_APPDIR=$("$bin/prepare_large_installation") || { echo "the installation failed" >&2; exit 1; }
export VANTOR_APPDIR
"$bin/catalogue_shell_script" "$work/lines.sql" "$build/lib/jet_functions_ext" \
    "$catalogue" "$group" "$section" "$year" 2>"$work/script.txt"
db=$(sed -n 's/^catalogue: //p' "$work/script.txt")
head -n 1 "$work/script.txt"
files=("$db" "$VANTOR_PREFIX"/registry/*)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
timed() { # timed FILE COMMAND...: appends "wall_ms cpu_ms" of one run to FILE; input from $input
    local file=$1 start end cpu
    shift
    start=$(date +%s%N)
    /usr/bin/time -f '%U %S' -o "$work/time.txt" "$@" <"$input" >/dev/null 2>&1 || true
    cpu=$(tail -n 1 "$work/time.txt")
    end=$(date +%s%N)
    awk -v w=$(((end - start) / 1000)) -v c="$cpu" 'BEGIN { split(c, t, " "); printf "%.1f %.1f\n", w / 1000, (t[1] + t[2]) * 1000 }' >>"$file"
}
report() {
    local a b
    a=$(cut -d' ' -f1 "$2" | median); b=$(cut -d' ' -f1 "$3" | median)
    printf '%-5s kvoquery %8.1f ms (cpu %.1f ms)   sqlite3 %8.1f ms (cpu %.1f ms)   ratio %.2f (pairwise median %.2f)\n' \
        "$1" "$a" "$(cut -d' ' -f2 "$2" | median)" "$b" "$(cut -d' ' -f2 "$3" | median)" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" \
        "$(paste -d' ' "$2" "$3" | awk '{ print $1 / $3 }' | median)"
}
query=("$bin/kvoquery" lines --catalogue "$catalogue" --group "$group" --section "$section" --year "$year")
shell=(sqlite3 -bail "$db")

echo "load before: $(uptime)"
input=/dev/null; "${query[@]}" >/dev/null
input=$work/lines.sql; "${shell[@]}" <"$input" >/dev/null
for _ in $(seq "$runs"); do
    input=/dev/null; timed "$work/warm.a" "${query[@]}"
    input=$work/lines.sql; timed "$work/warm.b" "${shell[@]}"
done
report warm "$work/warm.a" "$work/warm.b"
for _ in $(seq "$runs"); do
    "$bin/drop_file_cache" "${files[@]}"
    input=/dev/null; timed "$work/cold.a" "${query[@]}"
    "$bin/drop_file_cache" "${files[@]}"
    input=$work/lines.sql; timed "$work/cold.b" "${shell[@]}"
done
report cold "$work/cold.a" "$work/cold.b"
echo "load after: $(uptime)"
