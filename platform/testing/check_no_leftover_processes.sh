#!/usr/bin/env bash
# Fails when a process whose VANTOR_PREFIX lies under the test root is still running: every test
# must end the servers and programs it started before it returns.
#
# Runs after every ctest invocation, also of a single test, so it reads /proc with bash's own
# mapfile: a fork per process (tr, grep) took a minute and more on a machine with many processes.
root=${1:?usage: check_no_leftover_processes.sh TEST_ROOT}
wanted="VANTOR_PREFIX=$root/"
left=()
for env in /proc/[0-9]*/environ; do
  pid=${env#/proc/}; pid=${pid%/environ}
  [ "$pid" = "$$" ] && continue
  # Another user's process, or one that ended meanwhile, cannot be read: it is no test's.
  mapfile -d '' -t variables 2>/dev/null < "$env" || continue
  for variable in "${variables[@]}"; do
    if [[ $variable == "$wanted"* ]]; then
      mapfile -d '' -t argv 2>/dev/null < "/proc/$pid/cmdline"
      left+=("$pid ${argv[*]}")
      break
    fi
  done
done
if [ ${#left[@]} -gt 0 ]; then
  echo "processes started by tests are still running:"
  printf '  %s\n' "${left[@]}"
  exit 1
fi
echo "no test process left running"
