#!/usr/bin/env bash
# Fails when a process whose VANTOR_PREFIX lies under the test root is still running: every test
# must end the servers and programs it started before it returns.
root=${1:?usage: check_no_leftover_processes.sh TEST_ROOT}
left=()
for env in /proc/[0-9]*/environ; do
  pid=${env#/proc/}; pid=${pid%/environ}
  [ "$pid" = "$$" ] && continue
  if tr '\0' '\n' 2>/dev/null < "$env" | grep -q "^VANTOR_PREFIX=$root/"; then
    left+=("$pid $(tr '\0' ' ' < /proc/$pid/cmdline 2>/dev/null)")
  fi
done
if [ ${#left[@]} -gt 0 ]; then
  echo "processes started by tests are still running:"
  printf '  %s\n' "${left[@]}"
  exit 1
fi
echo "no test process left running"
