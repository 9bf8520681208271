#!/usr/bin/env bash
# Renders each manual page with every groff warning enabled, and with mandoc's checker where it
# is installed; any message fails.
# Arguments: the groff program, then the pages.
set -uo pipefail
groff="$1"
shift
failures=0
for page in "$@"; do
    messages="$("$groff" -man -ww -z "$page" 2>&1)"
    if [ -n "$messages" ]; then
        echo "FAIL: groff warns about $page:" >&2
        printf '%s\n' "$messages" >&2
        failures=$((failures + 1))
    fi
    if command -v mandoc >/dev/null; then
        if ! messages="$(mandoc -T lint "$page" 2>&1)" || [ -n "$messages" ]; then
            echo "FAIL: mandoc -T lint about $page:" >&2
            printf '%s\n' "$messages" >&2
            failures=$((failures + 1))
        fi
    fi
done
[ "$failures" -eq 0 ]
