#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz build for a bounded time, starting from its seed corpus
# (copied, so that the repository's corpus stays as it is), and fails on a crash, leak, sanitizer
# report or timeout of any of them. The targets run side by side, one to a core (FUZZ_JOBS,
# the machine's cores by default): each fuzzes on a core of its own for its whole time.
# Usage: fuzz/run.sh [build folder] [seconds per target] [targets]
#        fuzz/run.sh --targets   (lists the targets it fuzzes by default)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
all_targets='report live value arguments dump set_data json'
if [ "${1:-}" = --targets ]; then
  echo "$all_targets"
  exit 0
fi
build="$(cd "${1:-$here/../build/fuzz}" && pwd)"
seconds="${2:-60}"
read -r -a targets <<<"${3:-$all_targets}"
lanes="${FUZZ_JOBS:-$(nproc)}"

# fuzz_target NAME: fuzzes one target for its time; prints its figures, or its log's end.
fuzz_target() {
  local target="$1" work="$build/fuzz-work/$1" options=() runs
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts" &&
    cp "$here/corpus/$target/"* "$work/corpus/" || return 1
  # The dump target's inputs stay within 1 KiB: its reader runs with line limits of 12 to 300
  # bytes there, so a dump of that size already holds lines past the limit, many blocks and
  # every escape, and longer ones would only repeat them at a fraction of the runs.
  if [ "$target" = dump ]; then
    options=(-max_len=1024)
  fi
  # The --set-data reader meets contents larger than a pipe's own buffer (64 KiB) too.
  if [ "$target" = set_data ]; then
    options=(-max_len=70000)
  fi
  # A target's dictionary, where it has one, holds the words its inputs are made of.
  if [ -f "$here/dictionaries/$target.dict" ]; then
    options+=(-dict="$here/dictionaries/$target.dict")
  fi
  # Absolute paths: the arguments target works in a folder of its own.
  if ! "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      "${options[@]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
      >"$work/log.txt" 2>&1; then
    tail -n 60 "$work/log.txt" >&2
    echo "fuzz_$target failed; the input is in $work/artifacts" >&2
    return 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt")"
  echo "fuzz_$target: ${runs:-?} executions in ${seconds} s, no crash"
}

# Lane N takes targets N, N + lanes, N + 2 lanes, ... one after the other.
pids=()
for ((lane = 0; lane < lanes && lane < ${#targets[@]}; lane++)); do
  (
    status=0
    for ((index = lane; index < ${#targets[@]}; index += lanes)); do
      fuzz_target "${targets[$index]}" || status=1
    done
    exit "$status"
  ) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit "$status"
