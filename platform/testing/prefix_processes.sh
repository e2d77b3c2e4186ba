# prefix_processes.sh: finds and ends the processes of a prefix, for test scripts (source it).
#
# A process belongs to a prefix when its environment's VANTOR_PREFIX names it. Its command line
# says nothing reliable: a program installed into the prefix runs under its Windows name (the
# toolbar an installer starts is C:\WEXOBAR\WEXOBAR.EXE), so `pgrep -f "$VANTOR_PREFIX/"` misses it.
#
#   vantor_prefix_pids DIR          the processes whose VANTOR_PREFIX is DIR
#   vantor_prefix_pids --under DIR  the processes whose VANTOR_PREFIX lies under DIR/
#   vantor_prefix_ps [--under] DIR  the same, one "PID COMMAND LINE" a line, for a failure message
#   vantor_end_prefix_processes DIR TERM, then KILL after 10 s, the processes of the prefix DIR,
#                                   and waits for them to be gone; fails if one outlives the wait
#
# The script's shell and the subshell that lists are never listed. /proc is read with bash's own
# mapfile, without a fork per process: tr | grep for each of some hundred processes took over a
# minute on a loaded machine.

vantor_prefix_pids() {
    local under='' env pid variables variable
    if [[ ${1:-} == --under ]]; then
        under=1
        shift
    fi
    local dir=${1:?usage: vantor_prefix_pids [--under] DIR}
    dir=${dir%/}
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}
        pid=${pid%/environ}
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        # Another user's process, or one that ended meanwhile, cannot be read: it is no test's.
        mapfile -d '' -t variables 2>/dev/null <"$env" || continue
        for variable in "${variables[@]}"; do
            if [[ -n $under && $variable == "VANTOR_PREFIX=$dir/"* ]] ||
                [[ -z $under && ($variable == "VANTOR_PREFIX=$dir" || $variable == "VANTOR_PREFIX=$dir/") ]]; then
                printf '%s\n' "$pid"
                break
            fi
        done
    done
}

vantor_prefix_ps() {
    local pid argv
    for pid in $(vantor_prefix_pids "$@"); do
        mapfile -d '' -t argv 2>/dev/null <"/proc/$pid/cmdline" || continue
        printf '%s %s\n' "$pid" "${argv[*]}"
    done
}

# Succeeds when none of the processes $@ is alive (a zombie has ended: its parent only has not
# collected it yet).
vantor__pids_gone() {
    local pid key state
    for pid; do
        key='' state=''
        while read -r key state _; do
            [[ $key == State: ]] && break
        done 2>/dev/null <"/proc/$pid/status" || continue
        [[ $key != State: || $state == Z ]] || return 1
    done
    return 0
}

# Sends signal $1 to the processes of prefix $2 and waits up to $3 tenths of a second for them to
# be gone.
vantor__signal_prefix() {
    local pid pids i
    pids=$(vantor_prefix_pids "$2")
    [[ -n $pids ]] || return 0
    # A process may end between the listing and the signal.
    for pid in $pids; do kill "-$1" "$pid" 2>/dev/null || true; done
    for ((i = 0; i < $3; i++)); do
        vantor__pids_gone $pids && return 0
        sleep 0.1
    done
    vantor__pids_gone $pids
}

# Ending a program can start another of the prefix (a client reaching for the value store as it
# closes), so a second round ends what the first started. A killed process can take
# seconds to be gone on a crowded machine, so the wait after SIGKILL is long.
vantor_end_prefix_processes() {
    local dir=${1:?usage: vantor_end_prefix_processes DIR} left
    for _ in 1 2; do
        vantor__signal_prefix TERM "$dir" 100 || vantor__signal_prefix KILL "$dir" 600
    done
    left=$(vantor_prefix_pids "$dir")
    [[ -z $left ]] && return 0
    echo "processes of the prefix $dir outlived SIGKILL:" $left >&2
    return 1
}
