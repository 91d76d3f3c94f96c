#!/usr/bin/env bash
# The installer as a user runs it, under Wine: a silent install into the
# user's own profile (no administrator), the installed program's --status
# and an apply typed in cmd.exe against a loopback orbit service (output and
# exit status seen), then a silent uninstall that keeps the user's settings.
#   usage: installer_wine.sh DIST_DIR DEMO_STATE_DIR
#   (LARKSPAN_ORBFEED_SIM names the native orbfeed-sim; scripts/test-windows sets it)
set -euo pipefail
dist=$1 demo=$2
[ -x "${LARKSPAN_ORBFEED_SIM:-}" ] || { echo "LARKSPAN_ORBFEED_SIM is not set" >&2; exit 1; }
setup=$(ls "$dist"/Larkspan-*-setup.exe)
work=$(mktemp -d)
sim_pid=
cleanup() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
win() { wine cmd /c "$@" 2>/dev/null | tr -d '\r'; }

appdata=$(win echo %LOCALAPPDATA%)
install_win="$appdata\\Programs\\Larkspan"
install_dir=$(winepath -u "$install_win" 2>/dev/null)
rm -rf "$install_dir"

# A folder of the user's that is not empty and holds no Larkspan is refused:
# the uninstaller would otherwise clear the program's files out of it.
foreign_win="$appdata\\LarkspanForeign"
foreign_dir=$(winepath -u "$foreign_win" 2>/dev/null)
rm -rf "$foreign_dir"
mkdir -p "$foreign_dir/web"
echo mine > "$foreign_dir/notes.txt"
set +e
wine "$setup" /S "/D=$foreign_win"
foreign_status=$?
set -e
[ "$foreign_status" != 0 ] || fail "the install into a foreign folder ended with status 0"
[ ! -e "$foreign_dir/larkspan.exe" ] || fail "the program was installed into a foreign folder"
[ "$(cat "$foreign_dir/notes.txt")" = mine ] || fail "the user's file in the foreign folder changed"
rm -rf "$foreign_dir"

wine "$setup" /S || fail "the silent install ended with status $?"
# Over an earlier install, as an update does.
wine "$setup" /S || fail "the install over an earlier one ended with status $?"
for f in larkspan.exe larkspan.com Qt6Core.dll Qt6Widgets.dll platforms/qwindows.dll styles/qwindowsvistastyle.dll \
         resources/larkspan_logo.png resources/translations/qtbase_de.qm Uninstall.exe; do
  [ -f "$install_dir/$f" ] || fail "not installed: $f"
done
[ -d "$install_dir/web" ] || fail "no web folder"
startmenu=$(winepath -u "$(win echo %APPDATA%)\\Microsoft\\Windows\\Start Menu\\Programs\\Larkspan" 2>/dev/null)
[ -f "$startmenu/Larkspan.lnk" ] || fail "no Start-menu shortcut"

# A fresh orbit file from the project's orbit service on 127.0.0.1.
mkdir -p "$work/service" "$work/tycho"
cp "$demo/CUSTOM.ORB" "$work/service/"
"$LARKSPAN_ORBFEED_SIM" --root "$work/service" --port-file "$work/port" --age-seconds 0 >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 200); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || fail "the orbit service did not start"
export LARKSPAN_ORBIT_SERVICE="http://127.0.0.1:$(tr -d '\r\n' < "$work/port")/"
orb_win=$(winepath -w "$work/tycho/CUSTOM.ORB")

# Typed in cmd.exe in the program's folder ("larkspan" is the console
# companion): the output and the exit status reach cmd.exe.
# cmd /c ends with the errorlevel of its last command. Wine escapes quotes
# inside an argument, so the paths here are ones without blanks.
run() {
  set +e
  out=$(wine cmd /c "cd /d $install_win && larkspan $*" 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}")
  status=$?
  set -e
  echo "$out (status $status)"
}
run --custom-orb "$orb_win" --download --apply all
grep -q '^Aktuell: [1-9][0-9]* | CUSTOM.ORB: 0 | neu: ' <<<"$out" || fail "no summary of the apply"
[ "$status" = 0 ] || fail "the apply did not end with status 0"
[ -s "$work/tycho/CUSTOM.ORB" ] || fail "CUSTOM.ORB was not written"
[ -f "$install_dir/settings.json" ] || fail "settings.json was not written beside the program"
run --status --source-url http://127.0.0.1:9/CUSTOM.ORB
grep -q '^Fehler: ' <<<"$out" || fail "a failed download printed no error"
[ "$status" = 2 ] || fail "a failed download did not end with status 2"

# Silent uninstall, run in place so it is waited for: the program goes, the
# user's settings stay.
wine "$install_dir/Uninstall.exe" /S "_?=$install_win" || fail "the silent uninstall ended with status $?"
[ ! -e "$install_dir/larkspan.exe" ] || fail "larkspan.exe is still there"
[ ! -e "$install_dir/Qt6Core.dll" ] || fail "Qt6Core.dll is still there"
[ ! -e "$startmenu/Larkspan.lnk" ] || fail "the Start-menu shortcut is still there"
[ -f "$install_dir/settings.json" ] || fail "the uninstall removed settings.json"
# What the uninstall kept is no foreign folder: installing there again works.
wine "$setup" /S || fail "the install beside the kept settings ended with status $?"
[ -f "$install_dir/larkspan.exe" ] || fail "the install beside the kept settings left no program"
wine "$install_dir/Uninstall.exe" /S "_?=$install_win" || fail "the second uninstall ended with status $?"
rm -rf "$install_dir"
echo "1 passed, 0 failed"
