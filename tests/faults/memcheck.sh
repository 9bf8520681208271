#!/usr/bin/env bash
# Runs the end-to-end suites (tests/cli, and tests/idbits, which also runs the program) of a
# built tree with both programs under valgrind's memcheck: each program is replaced for the
# while by a script that runs it under valgrind, and put back at the end. Any memory error or
# leak fails the run that had it (status 99, which the tests see) and is listed here.
# Usage: tests/faults/memcheck.sh [build folder]   (a build of the debug preset by default)
# The same in pieces, for a queue that runs other work beside the shards (CI's last step):
#   memcheck.sh wrap BUILD                   put the programs under valgrind
#   memcheck.sh shards BUILD                 list the shards, one "suite index count" a line
#   memcheck.sh shard BUILD SUITE INDEX COUNT
#   memcheck.sh unwrap BUILD                 put the programs back, report, and fail on a report
#                                            or a failed shard
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

# wrap BUILD: each program is moved aside and a script that runs it under valgrind takes its name.
wrap() {
  local build="$1" logs="$1/memcheck-logs" program
  rm -rf "$logs"
  mkdir -p "$logs"
  for program in xattr idbits; do
    [ -x "$build/bin/$program" ] || continue
    mv "$build/bin/$program" "$build/bin/$program.memcheck-real"
    # valgrind knows no attribute calls on (folder, name) and says so in every log: under it a
    # walk reaches its entries through /proc, unless a test chooses otherwise. The C library's
    # inlined calls are left unread: reading them took up to a fifth of a run's processor time,
    # and the debug build these runs are of inlines nothing of its own, so no report loses a
    # frame.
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
}

# shards BUILD: each suite in several shards a core (MEMCHECK_JOBS, the machine's cores by
# default), small enough that when a queue of them runs as many at once as there are cores, no
# core waits long for another's last shard.
shards() {
  local build="$1" count suite shard
  count=$((4 * ${MEMCHECK_JOBS:-$(nproc)}))
  for suite in cli_tests idbits_tests; do
    [ -x "$build/bin/$suite" ] || continue
    for ((shard = 0; shard < count; shard++)); do
      echo "$suite $shard $count"
    done
  done
}

# shard BUILD SUITE INDEX COUNT: one shard of a suite; a failed one shows its output's end and
# leaves a mark that unwrap finds.
shard() {
  local build="$1" suite="$2" index="$3" count="$4"
  local output="$build/memcheck-logs/$suite.$index.txt"
  if ! GTEST_TOTAL_SHARDS="$count" GTEST_SHARD_INDEX="$index" "$build/bin/$suite" \
      --gtest_brief=1 >"$output" 2>&1; then
    tail -n 40 "$output" >&2
    touch "$build/memcheck-logs/$suite.$index.failed"
    return 1
  fi
}

# restore BUILD: the programs are put back.
restore() {
  local real
  for real in "$1"/bin/*.memcheck-real; do
    [ -e "$real" ] || continue
    mv -f "$real" "${real%.memcheck-real}"
  done
}

# unwrap BUILD: the programs are put back; each suite's count of tests, and every valgrind
# report, are shown.
unwrap() {
  local build="$1" logs="$1/memcheck-logs" status=0 suite log runs reports
  restore "$build"
  for suite in cli_tests idbits_tests; do
    compgen -G "$logs/$suite.*.txt" >/dev/null || continue
    awk -v suite="$suite" '/^\[  PASSED  \] [0-9]+ test/ { passed += $4 } /^\[  FAILED  \]/ { failed++ }
      END { printf "%s: %d tests passed, %d failed\n", suite, passed, failed }' "$logs/$suite".*.txt
  done
  if compgen -G "$logs/*.failed" >/dev/null; then
    status=1
  fi
  # Valgrind's notice of a system call it does not know (openat2, the *xattrat calls) is no
  # report: it answers ENOSYS, and the program takes the way of a kernel without the call.
  local unknown_call='^--[0-9]+-- (WARNING: unhandled .*syscall: [0-9]+|You may be able to write your own handler\.|Read the file README_MISSING_SYSCALL_OR_IOCTL\.|Nevertheless we consider this a bug\.  Please report|it at http://valgrind\.org/support/bug_reports\.html\.)$'
  for log in "$logs"/*.log; do
    [ -e "$log" ] || continue
    grep -Ev "$unknown_call" "$log" >"$log.kept" || true
    mv -f "$log.kept" "$log"
  done
  runs="$(find "$logs" -name '*.log' | wc -l)"
  reports="$(find "$logs" -name '*.log' -size +0 | sort)"
  if [ -n "$reports" ]; then
    status=1
    for log in $reports; do
      echo "== $log" >&2
      cat "$log" >&2
    done
  fi
  echo "memcheck: $runs program runs under valgrind, $(echo -n "$reports" | grep -c . || true) with reports"
  return "$status"
}

case "${1:-}" in
  wrap | shards | unwrap)
    [ $# -eq 2 ] || { echo "usage: $0 $1 BUILD" >&2; exit 2; }
    "$1" "$(cd "$2" && pwd)"
    ;;
  shard)
    [ $# -eq 5 ] || { echo "usage: $0 shard BUILD SUITE INDEX COUNT" >&2; exit 2; }
    shard "$(cd "$2" && pwd)" "$3" "$4" "$5"
    ;;
  *)
    build="$(cd "${1:-$here/../../build/debug}" && pwd)"
    trap 'restore "$build"' EXIT
    wrap "$build"
    status=0
    shards "$build" |
      xargs -P "${MEMCHECK_JOBS:-$(nproc)}" -L 1 bash "$here/memcheck.sh" shard "$build" || status=1
    unwrap "$build" || status=1
    exit "$status"
    ;;
esac
