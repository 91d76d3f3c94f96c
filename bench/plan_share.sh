#!/usr/bin/env bash
# What tonight's plan adds to the envelope seen from a site: envelope_bench on
# a 1,000,000-line orbits.all from site 568, with and without the plan, for
# n-body and two-body propagation. Each pair runs RUNS times (default 3); the
# fastest CPU time of each counts (on a shared machine the wall clock says
# less). Target: the plan adds at most 20 %.
#
#   bench/plan_share.sh [BUILD_DIR=build] [WORK_DIR=/tmp/larkspan-plan]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/larkspan-plan}
runs=${RUNS:-3}
mkdir -p "$work/out"
[ -f "$work/orbits.all" ] || "$build/bench/envelope_generate" 1000000 "$work/orbits.all" >/dev/null

# cpu FLAGS...: the fastest "text->files" CPU milliseconds of $runs runs.
cpu() {
    local best=""
    for _ in $(seq "$runs"); do
        local ms
        ms=$("$build/bench/envelope_bench" --site 568 "$@" "$work/orbits.all" "$work/out" |
            awk '/text->files/ { print $(NF-1) }')
        if [ -z "$best" ] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$ms; fi
    done
    echo "$best"
}

printf '%-10s %14s %14s %8s\n' propagation "without (ms)" "with (ms)" added
for how in n-body two-body; do
    flag=()
    [ "$how" = two-body ] && flag=(--two-body)
    without=$(cpu "${flag[@]}" --no-plan)
    with=$(cpu "${flag[@]}")
    printf '%-10s %14s %14s %7.1f%%\n' "$how" "$without" "$with" \
        "$(awk -v a="$with" -v b="$without" 'BEGIN { print (a / b - 1) * 100 }')"
done
