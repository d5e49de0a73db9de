#!/usr/bin/env bash
# Runs every arm of a Google Benchmark program whose name matches PATTERN (an extended regular expression) in a
# process of its own, the arms in turn (the sides of one case side by side), ROUNDS times (3 unless given),
# offscreen unless QT_QPA_PLATFORM names a platform; further arguments go to every run. Prints each result line
# with the load average it ran under.
#   bench/arms.sh PROGRAM PATTERN [ROUNDS] [ARGUMENTS...]
set -euo pipefail
if [ $# -lt 2 ]; then
    echo "usage: $0 PROGRAM PATTERN [ROUNDS] [ARGUMENTS...]" >&2
    exit 2
fi
program=$1
pattern=$2
rounds=${3:-3}
shift $(($# < 3 ? $# : 3))
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The sides of one case side by side: ordered by what follows the benchmark's name.
mapfile -t arms < <("$program" --benchmark_list_tests | grep -E -- "$pattern" | sort -t/ -s -k2)
if [ ${#arms[@]} -eq 0 ]; then
    echo "no arm of $program matches $pattern" >&2
    exit 1
fi
for ((round = 1; round <= rounds; ++round)); do
    for arm in "${arms[@]}"; do
        # The arm's name as a pattern that matches it alone.
        filter="^$(printf '%s' "$arm" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$"
        line=$("$program" --benchmark_filter="$filter" "$@" 2>/dev/null | grep -E '^BM_' || true)
        echo "round $round, load $(cut -d' ' -f1 /proc/loadavg): ${line:-$arm failed}"
    done
done
