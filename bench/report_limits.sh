#!/usr/bin/env bash
# What a server can make of the envelope report: the built larkspan against
# orbfeed-sim on 127.0.0.1, with a site (the costlier road), for files at and
# beyond the report's limits. For each it prints the exit status, wall time,
# peak resident memory (/usr/bin/time) against the file's size, and the sizes
# of the two report files.
#   usage: bench/report_limits.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
work=${2:-/tmp/larkspan-report-limits}
mkdir -p "$work/service" "$work/out"
gen=$build/bench/envelope_generate

# name LINES: one-variant objects, each line the shortest the reader takes.
one_variant() {
  [ -s "$work/$1" ] && return
  awk -v n="$2" 'BEGIN { print "Object H G Epoch M Peri Node Incl e n a";
    for (i = 1; i < n; i++) printf "A%07d 19.2 0.15 K25CD 12.5 110.0 80.0 8.0 0.30 0.29 2.30\n", i }' > "$work/$1"
}
one_variant objects-200000.all 200001
one_variant objects-5000.all 5001
[ -s "$work/page-300000.all" ] || "$gen" 300000 "$work/page-300000.all"
[ -s "$work/bare-2000000.all" ] || "$gen" --bare 2000000 "$work/bare-2000000.all"
[ -s "$work/bare-2100000.all" ] || "$gen" --bare 2100000 "$work/bare-2100000.all"

# A port file left by an earlier run would name a server that is gone.
rm -f "$work/port"
"$build/bin/orbfeed-sim" --root "$work/service" --port-file "$work/port" --no-compression >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
export LARKSPAN_ORBIT_SERVICE="http://127.0.0.1:$(cat "$work/port")/"

printf '%-22s %9s %6s %7s %9s %7s %10s %10s\n' file "file MB" status "wall s" "peak MB" "peak/f" "HTML MB" "JSON MB"
for file in objects-200000.all objects-5000.all page-300000.all bare-2000000.all bare-2100000.all; do
  cp "$work/$file" "$work/service/orbits.all"
  rm -f "$work/out/r.html" "$work/out/r.json"
  set +e
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$build/bin/larkspan" --envelope \
    --envelope-time 2026-12-16T09:00:00Z --envelope-site 568 --envelope-out "$work/out/r.html" \
    >"$work/out/stdout" 2>"$work/out/stderr"
  status=$?
  set -e
  read -r wall peak_kb < <(tail -1 "$work/time.txt")
  size() { [ -f "$1" ] && stat -c %s "$1" || echo 0; }
  awk -v n="$file" -v f="$(size "$work/$file")" -v s="$status" -v w="$wall" -v m="$peak_kb" \
      -v h="$(size "$work/out/r.html")" -v j="$(size "$work/out/r.json")" \
      'BEGIN { printf "%-22s %9.1f %6d %7.2f %9.1f %7.2f %10.2f %10.2f\n", n, f / 1e6, s, w, m / 1024,
               m * 1024 / f, h / 1e6, j / 1e6 }'
  [ "$status" = 0 ] || sed 's/^/    /' "$work/out/stderr"
done
