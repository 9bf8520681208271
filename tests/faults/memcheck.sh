#!/usr/bin/env bash
# Runs the end-to-end suites (tests/cli, and tests/idbits, which also runs the program) of a
# built tree with both programs under valgrind's memcheck: each program is replaced for the
# while by a script that runs it under valgrind, and put back at the end. Any memory error or
# leak fails the run that had it (status 99, which the tests see) and is listed here.
# Usage: tests/faults/memcheck.sh [build folder]   (a build of the debug preset by default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build/debug}" && pwd)"
logs="$build/memcheck-logs"
rm -rf "$logs"
mkdir -p "$logs"

programs=()
restore() {
  for program in "${programs[@]}"; do
    mv -f "$build/bin/$program.memcheck-real" "$build/bin/$program"
  done
}
trap restore EXIT
for program in xattr idbits; do
  [ -x "$build/bin/$program" ] || continue
  mv "$build/bin/$program" "$build/bin/$program.memcheck-real"
  programs+=("$program")
  # valgrind knows no attribute calls on (folder, name) and says so in every log: under it a
  # walk reaches its entries through /proc, unless a test chooses otherwise. The C library's
  # inlined calls are left unread: reading them took up to a fifth of a run's processor time, and
  # the debug build these runs are of inlines nothing of its own, so no report loses a frame.
  cat >"$build/bin/$program" <<SCRIPT
#!/bin/sh
XA_ENTRY_WAY="\${XA_ENTRY_WAY:-proc}"
export XA_ENTRY_WAY
exec valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \\
  --errors-for-leak-kinds=definite,indirect --read-inline-info=no \\
  --log-file="$logs/$program.%p.log" \\
  "$build/bin/$program.memcheck-real" "\$@"
SCRIPT
  chmod +x "$build/bin/$program"
done

# Each suite in as many shards as the machine has cores (MEMCHECK_JOBS), all of them at once:
# valgrind is slow to start, and no core waits for another suite's last shard.
shards="${MEMCHECK_JOBS:-$(nproc)}"
status=0
shard_names=()
pids=()
for suite in cli_tests idbits_tests; do
  [ -x "$build/bin/$suite" ] || continue
  for ((shard = 0; shard < shards; shard++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard "$build/bin/$suite" --gtest_brief=1 \
      >"$logs/$suite.$shard.txt" 2>&1 &
    pids+=($!)
    shard_names+=("$suite.$shard")
  done
done
for index in "${!pids[@]}"; do
  if ! wait "${pids[$index]}"; then
    status=1
    tail -n 40 "$logs/${shard_names[$index]}.txt" >&2
  fi
done
for suite in cli_tests idbits_tests; do
  grep -h 'tests ran\|PASSED\|FAILED' "$logs/$suite".*.txt 2>/dev/null || true
done

# Valgrind's notice of a system call it does not know (openat2, the *xattrat calls) is no
# report: it answers ENOSYS, and the program takes the way of a kernel without the call.
unknown_call='^--[0-9]+-- (WARNING: unhandled .*syscall: [0-9]+|You may be able to write your own handler\.|Read the file README_MISSING_SYSCALL_OR_IOCTL\.|Nevertheless we consider this a bug\.  Please report|it at http://valgrind\.org/support/bug_reports\.html\.)$'
for log in "$logs"/*.log; do
  [ -e "$log" ] || continue
  grep -Ev "$unknown_call" "$log" >"$log.kept" || true
  mv -f "$log.kept" "$log"
done
runs="$(find "$logs" -name '*.log' | wc -l)"
reports="$(find "$logs" -name '*.log' -size +0 | sort)"
if [ -n "$reports" ]; then
  status=1
  for report in $reports; do
    echo "== $report" >&2
    cat "$report" >&2
  done
fi
echo "memcheck: $runs program runs under valgrind, $(echo -n "$reports" | grep -c . || true) with reports"
exit "$status"
