#!/usr/bin/env bash
# Pictures of the main window after a check against the demo data: the local
# CUSTOM.ORB holds demo/state1, the local orbit service publishes demo/state2,
# so the window shows new, updatable and obsolete orbits.
#   usage: tools/window-shot/shoot.sh [BUILD_DIR]   (writes docs/window_*.png)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake --build "$build" --target window-shot orbfeed-sim >/dev/null

work=$(mktemp -d)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/service" "$work/tycho"
cp demo/state2/CUSTOM.ORB demo/state2/orbits.all "$work/service/"
cp demo/state1/CUSTOM.ORB "$work/tycho/CUSTOM.ORB"
"$build/bin/orbfeed-sim" --root "$work/service" --port-file "$work/port" --age-seconds 0 >/dev/null &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
url="http://127.0.0.1:$(cat "$work/port")/CUSTOM.ORB"

mkdir -p docs
"$build/bin/window-shot" --language de --source-url "$url" --custom-orb "$work/tycho/CUSTOM.ORB" --tab 0 \
  --out docs/window_de.png
"$build/bin/window-shot" --language en --source-url "$url" --custom-orb "$work/tycho/CUSTOM.ORB" --tab 1 \
  --out docs/window_en.png
# The envelope tab and tonight's plan from Maunakea (568) at the window's
# first size: the variant orbits come from the same local service. On an X
# display (DISPLAY set, e.g. under xvfb-run) these two are the real window.
envelope_shot() {  # tonight (0/1), row, picture
  LARKSPAN_ORBIT_SERVICE="http://127.0.0.1:$(cat "$work/port")/" \
    "$build/bin/window-shot" --language en --source-url "$url" --envelope-site 568 \
    --envelope-time 2026-12-16T09:00:00Z --tonight "$1" --envelope-row "$2" --out "$3"
}
if [ -n "${DISPLAY:-}" ]; then export QT_QPA_PLATFORM=xcb; fi
envelope_shot 0 6 docs/envelope_plan_en.png
envelope_shot 1 0 docs/tonight_en.png

# The night watch from 568: a second service publishes demo/state1 at the
# first round and demo/state2 at the second; the picture shows the events.
kill "$sim_pid" 2>/dev/null; sim_pid=
printf '%s\n' "$PWD/demo/state1" "$PWD/demo/state2" > "$work/script"
rm -f "$work/port"
"$build/bin/orbfeed-sim" --script "$work/script" --port-file "$work/port" --age-seconds 0 >/dev/null &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
cp demo/state1/CUSTOM.ORB "$work/tycho/CUSTOM.ORB"
LARKSPAN_ORBIT_SERVICE="http://127.0.0.1:$(cat "$work/port")/" \
  "$build/bin/window-shot" --language en --source-url "http://127.0.0.1:$(cat "$work/port")/CUSTOM.ORB" \
  --custom-orb "$work/tycho/CUSTOM.ORB" --envelope-site 568 --watch 1 --out docs/watch_events_en.png
echo "docs/window_de.png docs/window_en.png docs/envelope_plan_en.png docs/tonight_en.png docs/watch_events_en.png"
