#!/usr/bin/env bash
# The night watch over thousands of rounds, and the cost of a quiet one.
#
# Soak: `larkspan --watch` from site 568 against tools/orbfeed-sim following
# a script that cycles through the demo's two states, a 500, a garbage
# orbits.all and a stale file, ROUNDS rounds (default 2000) at a 0-second
# interval. Prints the resident memory and the open files after round 100 and
# near the last round, and checks that every cycle's events came out.
#
# Quiet night: the same service unchanged, without a site: what one quiet
# round (both answers 304) sends over the wire and the CPU it takes, from a
# run of 1 round and one of QUIET+1 rounds (default 200).
#
#   bench/watch_soak.sh [BUILD_DIR=build] [WORK_DIR=/tmp/larkspan-watch]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/larkspan-watch}
rounds=${ROUNDS:-2000}
quiet=${QUIET:-200}
rm -rf "$work"
mkdir -p "$work/app" "$work/tycho" "$work/states"
cp "$build/bin/larkspan" "$work/app/"
cp -r "$build/bin/resources" "$work/app/"

# The states the script cycles through. A fresh status document is not
# needed while Last-Modified is fresh; the stale state has an old file and a
# document that says the last check failed.
for s in state1 state2; do
  mkdir -p "$work/states/$s"
  cp "$root/demo/$s/CUSTOM.ORB" "$root/demo/$s/orbits.all" "$work/states/$s/"
done
mkdir -p "$work/states/garbage" "$work/states/stale"
cp "$root/demo/state1/CUSTOM.ORB" "$work/states/garbage/"
printf 'no orbits here\n' > "$work/states/garbage/orbits.all"
# Another file than the step before it: an unchanged one would need no verdict.
cp "$root/demo/state1/CUSTOM.ORB" "$root/demo/state2/orbits.all" "$work/states/stale/"
touch -d '3 hours ago' "$work/states/stale/CUSTOM.ORB"
cat > "$work/states/stale/status.json" <<'JSON'
{"schema": "orbfeed.activity-status.v1", "mpc_retrieval_ok": false, "checked_utc": "2026-01-01T00:00:00Z"}
JSON
cat > "$work/script" <<'SCRIPT'
states/state1
states/state2
states/state2 500:CUSTOM.ORB
states/garbage
states/stale
states/state2 drop:orbits.all
SCRIPT
cycle=6

sim_pid=
stop() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null; sim_pid=; }
trap stop EXIT
start_sim() {  # start_sim ARGS...
  rm -f "$work/port" "$work/stats.json"
  "$build/bin/orbfeed-sim" --port-file "$work/port" --stats-file "$work/stats.json" "$@" >/dev/null &
  sim_pid=$!
  for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.05; done
  export LARKSPAN_ORBIT_SERVICE="http://127.0.0.1:$(cat "$work/port")/"
}
stat_of() { sed -n "s/.*\"$1\": \([0-9]*\).*/\1/p" "$work/stats.json" 2>/dev/null || true; }
rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
open_files() { ls "/proc/$1/fd" | wc -l; }

echo "soak: $rounds rounds from site 568, script of $cycle steps cycling"
start_sim --script "$work/script" --script-cycle
LARKSPAN_WATCH_INTERVAL_SECONDS=0 LARKSPAN_WATCH_ROUNDS=$rounds \
  "$work/app/larkspan" --watch --watch-for 48 --envelope-site 568 --custom-orb "$work/tycho/CUSTOM.ORB" \
  --apply all --json > "$work/events.jsonl" 2> "$work/errors.txt" &
watch_pid=$!
early= late=
started=$(date +%s.%N)
while kill -0 "$watch_pid" 2>/dev/null; do
  n=$(stat_of custom_orb_requests); n=${n:-0}
  if [ -z "$early" ] && [ "$n" -ge 101 ]; then
    early="$(rss_kb $watch_pid) $(open_files $watch_pid)"
  fi
  # A few rounds before the end: the last one exits at once.
  if [ -z "$late" ] && [ "$n" -ge $((rounds - 5)) ]; then
    late="$(rss_kb $watch_pid) $(open_files $watch_pid)"
  fi
  sleep 0.02
done
status=0; wait "$watch_pid" || status=$?
ended=$(date +%s.%N)
stop
read -r early_rss early_fd <<<"$early"
read -r late_rss late_fd <<<"$late"
echo "  exit status $status after $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.0f", b - a }') s; errors: $(wc -c < "$work/errors.txt") bytes"
echo "  after round 100:  RSS $((early_rss / 1024)) MB, $early_fd open files"
echo "  after round $((rounds - 5)): RSS $((late_rss / 1024)) MB, $late_fd open files"
awk -v a="$early_rss" -v b="$late_rss" 'BEGIN { printf "  -> growth %.1f MB (target within 5 MB)\n", (b - a) / 1024 }'
# Every cycle but the first says the same: count each kind of event.
for kind in new changed gone failed observable; do
  printf '  %-10s %6d\n' "$kind" "$(grep -c "\"event\":\"$kind\"" "$work/events.jsonl" || true)"
done
full=$(( (rounds - 1) / cycle ))
echo "  ($full full cycles after the first round; each has its changes and 4 failed rounds)"

echo "quiet night: the service unchanged, no site"
# settings.json remembers the soak's service; this run asks the new one.
rm -f "$work/app/settings.json"
start_sim --root "$work/states/state2"
cpu_of_run() {  # cpu_of_run ROUNDS -> user+sys seconds of the watch
  /usr/bin/time -f "%U %S" -o "$work/time.txt" env LARKSPAN_WATCH_INTERVAL_SECONDS=0 LARKSPAN_WATCH_ROUNDS="$1" \
    "$work/app/larkspan" --watch --envelope-site none >/dev/null
  awk '{ print $1 + $2 }' "$work/time.txt"
}
one=$(cpu_of_run 1)
bytes_one=$(stat_of bytes_sent)
many=$(cpu_of_run $((quiet + 1)))
bytes_many=$(stat_of bytes_sent)
stop
awk -v one="$one" -v many="$many" -v n="$quiet" -v b1="$bytes_one" -v b2="$bytes_many" 'BEGIN {
  printf "  per quiet round: %.0f bytes sent (target <= 2048), %.1f ms CPU (target <= 50)\n",
         (b2 - 2 * b1) / n, (many - one) / n * 1000 }'
