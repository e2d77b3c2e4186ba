#!/usr/bin/env bash
# Fails when a process whose VANTOR_PREFIX lies under the test root is still running: every test
# must end the servers and programs it started before it returns.
#
# Runs after every ctest invocation, also of a single test, so it stays quick: the search
# (prefix_processes.sh) reads /proc without a fork per process.
root=${1:?usage: check_no_leftover_processes.sh TEST_ROOT}
source "${BASH_SOURCE[0]%/*}/prefix_processes.sh"
left=$(vantor_prefix_ps --under "$root")
if [[ -n $left ]]; then
  echo "processes started by tests are still running:"
  sed 's/^/  /' <<<"$left"
  exit 1
fi
echo "no test process left running"
