#!/usr/bin/env bash
# The whole road through the built executable, against tools/orbfeed-sim on
# 127.0.0.1, beside `curl -o` and `cp` of the same files:
#   - `larkspan --download --apply all` on a 1,000,000-record CUSTOM.ORB with
#     1 % of the records changed, against curl -o + cp of that file;
#   - `larkspan --envelope` on a 1,000,000-line orbits.all, against curl -o and
#     the in-process figure of bench/envelope_bench;
#   - the same file seen from site 568, three days after the variants' epoch,
#     with n-body and two-body propagation beside the geocentric run, and a
#     confirmation page's typical load (100 objects of 1,000 variants).
# Each command runs RUNS times (default 3); the fastest wall time counts,
# with its user and system CPU and peak resident memory (/usr/bin/time). The
# runs set side by side take turns.
#
#   bench/end_to_end.sh [BUILD_DIR=build] [WORK_DIR=/tmp/larkspan-e2e]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/larkspan-e2e}
runs=${RUNS:-3}
mkdir -p "$work/service" "$work/app" "$work/tycho" "$work/out"

# Data, generated once: catalogue_bench writes local-/current-N.orb (and
# prints its in-process figures); envelope_generate writes orbits.all.
"$build/bench/catalogue_bench" 1000000 "$work" >"$work/catalogue_bench.txt"
[ -f "$work/service/orbits.all" ] || "$build/bench/envelope_generate" 1000000 "$work/service/orbits.all" >/dev/null
mkdir -p "$work/page"
[ -f "$work/page/orbits.all" ] ||
    "$build/bench/envelope_generate" --variants 1000 100001 "$work/page/orbits.all" >/dev/null
local_orb=$work/local-1000000.orb
cp "$work/current-1000000.orb" "$work/service/CUSTOM.ORB"  # new mtime: Last-Modified is fresh
# settings.json is written beside the executable: use a copy of our own
# (LARKSPAN=path times another build of the program against the same data).
cp "${LARKSPAN:-$build/bin/larkspan}" "$work/app/larkspan"
# The observatory list the site runs read lies beside the executable.
rm -rf "$work/app/resources"
cp -r "$(dirname "${LARKSPAN:-$build/bin/larkspan}")/resources" "$work/app/resources"

rm -f "$work/port"
"$build/bin/orbfeed-sim" --root "$work/service" --port-file "$work/port" >/dev/null &
sim=$!
rm -f "$work/page-port"
# Served as it is: compressing 16 MB would time the server, not the program.
"$build/bin/orbfeed-sim" --root "$work/page" --port-file "$work/page-port" --no-compression >/dev/null &
page_sim=$!
trap 'kill $sim $page_sim 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -f "$work/port" ] && [ -f "$work/page-port" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/port")/"
page_url="http://127.0.0.1:$(cat "$work/page-port")/"
export LARKSPAN_ORBIT_SERVICE=$url

# once LABEL PREPARE COMMAND...: one timed run (PREPARE untimed before it),
# kept if it is the label's fastest so far.
declare -A wall fastest
once() {
    local label=$1 prepare=$2
    shift 2
    eval "$prepare"
    /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >/dev/null
    local line
    line=$(tail -1 "$work/time.txt")
    if [ -z "${fastest[$label]:-}" ] || awk -v a="${line%% *}" -v c="${fastest[$label]%% *}" 'BEGIN { exit !(a < c) }'; then
        fastest[$label]=$line
    fi
    wall[$label]=${fastest[$label]%% *}
}
show() {
    set -- "$1" ${fastest[$1]}
    printf "%-34s %6.2f s wall  %5.2f s user  %5.2f s sys  %5.0f MB peak\n" "$1" "$2" "$3" "$4" "$(($5 / 1024))"
}
# best LABEL PREPARE COMMAND...: fastest of $runs runs.
best() {
    for _ in $(seq "$runs"); do once "$@"; done
    show "$1"
}
# Runs compared with each other take turns, so that a slower spell of a
# shared machine falls on all of them alike.
by_turns() {  # by_turns LABEL... (each defined in the associative array `cmd`)
    for _ in $(seq "$runs"); do
        for label in "$@"; do eval "once \"\$label\" '' ${cmd[$label]}"; done
    done
    for label in "$@"; do show "$label"; done
}
declare -A cmd

orb_mb=$(awk -v b="$(stat -c %s "$local_orb")" 'BEGIN { printf "%.0f", b / 1e6 }')
all_mb=$(awk -v b="$(stat -c %s "$work/service/orbits.all")" 'BEGIN { printf "%.0f", b / 1e6 }')
echo "CUSTOM.ORB: 1,000,000 records, $orb_mb MB, 1 % changed"
best "curl -o CUSTOM.ORB" "" curl -s -o "$work/out/curl.orb" "${url}CUSTOM.ORB"
best "cp CUSTOM.ORB" "" cp "$local_orb" "$work/out/cp.orb"
# A settings.json left by an earlier run would name that run's server as the source.
best "larkspan --download --apply all" "cp '$local_orb' '$work/tycho/CUSTOM.ORB'; rm -f '$work/app/settings.json'" \
    "$work/app/larkspan" --download --custom-orb "$work/tycho/CUSTOM.ORB" --apply all
cmp -s "$work/tycho/CUSTOM.ORB" "$work/current-1000000.orb" || { echo "end_to_end: result differs from the served file" >&2; exit 1; }
peak_kb=$(awk '{ print $4 }' "$work/time.txt")
awk -v l="${wall[larkspan --download --apply all]}" -v c="${wall[curl -o CUSTOM.ORB]}" -v p="${wall[cp CUSTOM.ORB]}" \
    -v m="$peak_kb" -v f="$orb_mb" \
    'BEGIN { printf "  -> %.2fx (curl -o + cp) (target <= 3); peak %.2fx file size (target < 3)\n", l / (c + p), m / 1024 / f }'

echo "orbits.all: 1,000,000 lines, $all_mb MB"
best "curl -o orbits.all" "" curl -s -o "$work/out/curl.all" "${url}orbits.all"
best "envelope_bench (in-process)" "" "$build/bench/envelope_bench" "$work/service/orbits.all" "$work/out/bench" \
    2026-12-16T00:00:00Z
best "larkspan --envelope" "" "$work/app/larkspan" --envelope --envelope-time 2026-12-16T00:00:00Z \
    --envelope-out "$work/out/envelope.html"
awk -v l="${wall[larkspan --envelope]}" -v b="${wall[envelope_bench (in-process)]}" \
    'BEGIN { printf "  -> %.2f s wall (target <= 1.0); %.2fx envelope_bench (target <= 1.5)\n", l, l / b }'

# The variants' epoch is 2025-12-13; three days on, as on a confirmation page.
site_time=2025-12-16T00:00:00Z
echo "orbits.all from site 568 at $site_time"
cmd["--envelope (geocentric)"]="'$work/app/larkspan' --envelope --envelope-time $site_time --envelope-out '$work/out/geo.html'"
cmd["--envelope-site 568, two-body"]="'$work/app/larkspan' --envelope --envelope-time $site_time --envelope-site 568 --envelope-propagation two-body --envelope-out '$work/out/two.html'"
cmd["--envelope-site 568, n-body"]="'$work/app/larkspan' --envelope --envelope-time $site_time --envelope-site 568 --envelope-out '$work/out/nbody.html'"
by_turns "--envelope (geocentric)" "--envelope-site 568, two-body" "--envelope-site 568, n-body"
awk -v n="${wall[--envelope-site 568, n-body]}" -v g="${wall[--envelope (geocentric)]}" \
    'BEGIN { printf "  -> n-body %.2fx the geocentric run (target <= 3)\n", n / g }'
echo "100 objects x 1,000 variants from site 568"
export LARKSPAN_ORBIT_SERVICE=$page_url
cmd["page: --envelope (geocentric)"]="'$work/app/larkspan' --envelope --envelope-time $site_time --envelope-out '$work/out/page-geo.html'"
cmd["page: two-body"]="'$work/app/larkspan' --envelope --envelope-time $site_time --envelope-site 568 --envelope-propagation two-body --envelope-out '$work/out/page-two.html'"
cmd["page: n-body"]="'$work/app/larkspan' --envelope --envelope-time $site_time --envelope-site 568 --envelope-out '$work/out/page-nbody.html'"
by_turns "page: --envelope (geocentric)" "page: two-body" "page: n-body"
awk -v n="${wall[page: n-body]}" 'BEGIN { printf "  -> n-body %.2f s wall (target < 1)\n", n }'
