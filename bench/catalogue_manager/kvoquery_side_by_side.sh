#!/usr/bin/env bash
# kvoquery_side_by_side.sh [BUILD_DIR] [RUNS] [CATALOGUE GROUP SECTION YEAR]
# `kvoquery lines` as a whole process beside the sqlite3 shell doing the same work, on the large
# sample installed in a private prefix (with a copy of the catalogue of its own), section 1/1/20
# in 1988 unless given.
#
# The peer: the statements that `kvoquery lines` runs (its settings from the registry database,
# then the catalogue's open and the section's part lines), recorded in the program itself through
# SQLite's trace hook (statement_trace, preloaded) and written for the shell as its best user would
# write them (catalogue_shell_script): each execution's text with its values written in, on the
# database the program ran it on, a query that the program left early limited to the rows it
# stepped, and the Jet functions (jet_functions_ext) loaded only into a connection where a
# statement names one (the part-number search's jet_like_low). So the shell asks of SQLite what
# the program asks, no more and no less; the program's own share is what it adds around that (its
# start, its records and texts). Before timing, both answers are compared: the part
# lines that kvoquery prints (line number and position) must come, in order, among the rows of
# the shell's part-line query (kvoquery drops the lines that the year filter excludes); the bench
# refuses to run where they do not.
#
# Both in turn (A B A B ...), RUNS pairs (11 unless given), each timed the same way (timed_run: a
# fresh process spawned, its output to /dev/null, the wall time from the spawn to the reaping):
#   warm: the files in the page cache; goal: within 1.2x.
#   cold: before each run, the same files of both sides dropped from the page cache (drop_file_cache,
#         posix_fadvise DONTNEED): the catalogue, the registry, the language bundles, each side's
#         program and the shared libraries it loads that no running process holds; goal: within
#         1.3x. The megabytes each side read from the disk are printed beside.
# Instructions: each side once under callgrind (where valgrind is installed), the whole process.
# Prints the medians, the median of the ratios pair by pair, and the machine's load.
set -euo pipefail
build=$(cd "${1:-$(dirname "$0")/../../build}" && pwd)
runs=${2:-11}
catalogue=${3:-1} group=${4:-1} section=${5:-20} year=${6:-1988}
bin=$build/bin
[[ -f $build/lib/statement_trace.so ]] || { echo "missing statement_trace.so: build the benchmarks first" >&2; exit 2; }
for program in "$bin/kvoquery" "$bin/catalogue_shell_script" \
               "$bin/prepare_large_installation" "$bin/drop_file_cache" "$bin/timed_run"; do
    [[ -x $program ]] || { echo "missing $program: build the benchmarks first" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "no sqlite3 shell" >&2; exit 2; }
work=$(mktemp -d /tmp/kvoquery-side-by-side.XXXXXX)
# A run that fails shows the messages the programs logged (a catalogue they could not open, say)
# before the folder goes.
cleanup() {
    local status=$?
    if [[ $status -ne 0 && -s $work/messages.txt ]]; then
        echo "messages of the programs:" >&2
        cat "$work/messages.txt" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export VANTOR_PREFIX=$work/prefix VANTOR_MESSAGES=log:$work/messages.txt
mkdir -p "$VANTOR_PREFIX"
VANTOR_APPDIR=$("$bin/prepare_large_installation") || { echo "the installation failed" >&2; exit 1; }
export VANTOR_APPDIR
query=("$bin/kvoquery" lines --catalogue "$catalogue" --group "$group" --section "$section" --year "$year")
shell=(sqlite3)
# failed WHAT: ends the run with the step's status, named.
failed() {
    local status=$?
    echo "$1 ended with status $status: not timed" >&2
    exit 1
}
LD_PRELOAD=$build/lib/statement_trace.so VANTOR_STATEMENT_TRACE=$work/trace.txt "${query[@]}" >/dev/null ||
    failed "${query[*]} (traced)"
"$bin/catalogue_shell_script" "$work/trace.txt" "$build/lib/jet_functions_ext" "$work/lines.sql" ||
    failed catalogue_shell_script
db=$(sed -n "s/^\.open '\(.*\)'\$/\1/p" "$work/lines.sql" | tail -n 1)

# --- The answers ---
"${query[@]}" </dev/null >"$work/answer.a" || failed "${query[*]}"
"${shell[@]}" <"$work/lines.sql" >"$work/answer.b" || failed "the sqlite3 shell"
# The shell's part-line rows (tab-separated, with a header), then kvoquery's lines (tab-separated:
# line number, position with its leading blanks trimmed, then the part number, which kvoquery may
# mark or replace by its equivalent), each of which must be found after the one before.
awk -F'\t' '
    FNR == NR {
        if ($0 == "-- lines") { inside = 1; header = 1; next }
        if ($0 == "-- end") { inside = 0; next }
        if (!inside) next
        if (header) { for (i = 1; i <= NF; ++i) { if ($i == "LINE_NO") l = i; if ($i == "POSITION") p = i } header = 0; next }
        position = $p; sub(/^ +/, "", position)
        rows[++n] = $l "\t" position
        next
    }
    {
        ++printed
        while (at < n && rows[++at] != $1 "\t" $2) {}
        if (rows[at] != $1 "\t" $2) { print "kvoquery line " $1 " (position " $2 ") is not among the shell rows"; bad = 1; exit }
    }
    END {
        if (!l || !p) { print "no LINE_NO and POSITION columns in the shell answer"; exit 1 }
        if (bad) exit 1
        if (!printed) { print "kvoquery printed no line"; exit 1 }
        print "answers: kvoquery " printed " lines, among the shell'"'"'s " n " part-line rows, in order"
    }' "$work/answer.b" "$work/answer.a" || { echo "the two sides' answers differ: not timed" >&2; exit 1; }

# --- The files dropped before a cold run ---
libraries() { ldd "$1" | awk '$2 == "=>" && $3 ~ /^\// { print $3 } $1 ~ /^\// { print $1 }'; }
files=("$db" "$VANTOR_PREFIX"/registry/* "$bin"/*.json "$bin/kvoquery" "$(command -v sqlite3)")
mapfile -t -O "${#files[@]}" files < <( (libraries "$bin/kvoquery"; libraries "$(command -v sqlite3)"; \
    if grep -q '^\.load ' "$work/lines.sql"; then echo "$build/lib/jet_functions_ext.so"; libraries "$build/lib/jet_functions_ext.so"; fi) | sort -u)

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
timed() { # timed FILE COMMAND...: appends "wall_ms cpu_ms read_MB exit" of one run to FILE; input from $input
    local file=$1
    shift
    "$bin/timed_run" --in "$input" "$@" >>"$file"
}
column() { cut -d' ' -f"$1" "$2" | median; }
report() {
    local a b
    awk '$4 != 0 { print "note: a run ended with status " $4; exit }' "$2" "$3"
    a=$(column 1 "$2"); b=$(column 1 "$3")
    printf '%-5s kvoquery %7.1f ms (cpu %.1f ms, read %.1f MB)   sqlite3 %7.1f ms (cpu %.1f ms, read %.1f MB)   ratio %.2f (pairwise median %.2f)\n' \
        "$1" "$a" "$(column 2 "$2")" "$(column 3 "$2")" "$b" "$(column 2 "$3")" "$(column 3 "$3")" \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" \
        "$(paste -d' ' "$2" "$3" | awk '{ print $1 / $5 }' | median)"
}
instructions() { # instructions COMMAND...: the whole process's instructions under callgrind; input from $input
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$input" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

echo "load before: $(uptime)"
if command -v valgrind >/dev/null; then
    input=/dev/null; ia=$(instructions "${query[@]}")
    input=$work/lines.sql; ib=$(instructions "${shell[@]}")
    awk -v a="$ia" -v b="$ib" 'BEGIN { printf "instructions kvoquery %.1f M   sqlite3 %.1f M   ratio %.2f\n", a / 1e6, b / 1e6, a / b }'
else
    echo "instructions: no valgrind"
fi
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
