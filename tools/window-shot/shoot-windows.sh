#!/usr/bin/env bash
# Pictures of the real larkspan.exe under Wine, as a Windows user sees it:
# the folder of the zip that scripts/build-windows packs, started against the
# project's orbit service (demo/state2 published, demo/state1 as the local
# CUSTOM.ORB), in a Wine desktop on the current X display. After the start-up
# check has filled the lists it takes the window, then the question box of
# "Auswahl in CUSTOM.ORB übernehmen" (Qt's own button texts in German).
#   usage: tools/window-shot/shoot-windows.sh OUT_DIR
#   (needs DISPLAY, the Wine prefix of scripts/test-windows and the native
#   orbfeed-sim named by LARKSPAN_ORBFEED_SIM, as scripts/test-windows sets them)
set -euo pipefail
cd "$(dirname "$0")/../.."
# A picture must never hold up the run: a program that crashes ends instead
# of waiting in Wine's debugger, and none may take more than five minutes.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winedbg.exe=d"
limit="timeout 300"
root=$PWD
out=$1
mkdir -p "$out"
build=$root/build-windows
work=$(mktemp -d)
sim_pid=
win_pid=
cleanup() {
  [ -n "$win_pid" ] && kill "$win_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && unzip -q "$build"/dist/Larkspan-*-win64.zip)
app=$(ls -d "$work"/Larkspan-*-win64)
mkdir -p "$work/service" "$work/tycho"
cp demo/state2/CUSTOM.ORB demo/state2/orbits.all "$work/service/"
"$LARKSPAN_ORBFEED_SIM" --root "$work/service" --port-file "$work/port" --age-seconds 0 >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(tr -d '\r\n' < "$work/port")

shoot() {  # language, picture name
  cp demo/state1/CUSTOM.ORB "$work/tycho/CUSTOM.ORB"
  printf '{"custom_orb": "%s", "source_url": "http://127.0.0.1:%s/CUSTOM.ORB", "language": "%s"}\n' \
    "$(winepath -w "$work/tycho/CUSTOM.ORB" | sed 's/\\/\\\\/g')" "$port" "$1" > "$app/settings.json"
  $limit wine explorer /desktop=Larkspan,1000x680 "$(winepath -w "$app/larkspan.exe")" >/dev/null 2>&1 &
  win_pid=$!
  sleep 15  # start-up, then the check 120 ms later against the loopback service
  import -window root -crop 1000x680+0+0 +repage "$out/$2.png"
  # Select every listed orbit and ask to apply them: the question box.
  xdotool key --clearmodifiers ctrl+a
  sleep 1
  xdotool key --clearmodifiers alt
  sleep 0.5
  xdotool key Right Down Down Return
  sleep 3
  import -window root -crop 1000x680+0+0 +repage "$out/$2_box.png"
  kill "$win_pid" 2>/dev/null || true
  wine taskkill /f /im larkspan.exe >/dev/null 2>&1 || true
  wait "$win_pid" 2>/dev/null || true
  win_pid=
}
shoot de window_windows_de
shoot en window_windows_en

# Tonight's plan from Maunakea (568) in German at the window's first size:
# window-shot.exe shows the real window with Windows' own platform plugin
# and style, runs the envelope against the same service and saves the window.
# The pointer goes aside first, so no row shows as hovered.
xdotool mousemove 0 0
LARKSPAN_ORBIT_SERVICE="http://127.0.0.1:$port/" $limit wine "$(winepath -w "$build/bin/window-shot.exe")" --language de \
  --source-url "http://127.0.0.1:$port/CUSTOM.ORB" --envelope-site 568 --envelope-time 2026-12-16T09:00:00Z \
  --tonight 1 --out "$(winepath -w "$out/tonight_windows_de.png")" >/dev/null 2>&1 &
win_pid=$!
wait "$win_pid" || true
win_pid=

# The night watch in English in a Wine desktop of the window's size and a
# taskbar: a second service publishes demo/state1 at the first round and
# demo/state2 at the second; once window-shot.exe has saved the window with
# its events, the whole desktop is taken while the tray's message shows.
kill "$sim_pid" 2>/dev/null || true
printf '%s\n' "$root/demo/state1" "$root/demo/state2" > "$work/script"
rm -f "$work/port"
"$LARKSPAN_ORBFEED_SIM" --script "$work/script" --port-file "$work/port" --age-seconds 0 >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(tr -d '\r\n' < "$work/port")
cp demo/state1/CUSTOM.ORB "$work/tycho/CUSTOM.ORB"
rm -f "$out/watch_windows_en_window.png"
LARKSPAN_ORBIT_SERVICE="http://127.0.0.1:$port/" $limit wine explorer /desktop=Watch,1000x680 \
  "$(winepath -w "$build/bin/window-shot.exe")" --language en \
  --source-url "http://127.0.0.1:$port/CUSTOM.ORB" --custom-orb "$(winepath -w "$work/tycho/CUSTOM.ORB")" \
  --envelope-site 568 --watch 1 --hold 10 --out "$(winepath -w "$out/watch_windows_en_window.png")" >/dev/null 2>&1 &
win_pid=$!
for _ in $(seq 600); do [ -s "$out/watch_windows_en_window.png" ] && break; sleep 0.1; done
sleep 2
import -window root -crop 1000x680+0+0 +repage "$out/watch_windows_en.png"
wait "$win_pid" || true
win_pid=
echo "$out: $(cd "$out" && echo *.png)"
