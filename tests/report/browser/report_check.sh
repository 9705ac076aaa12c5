#!/usr/bin/env bash
# Makes an archive from the fixed scenario tests/report/report_scenario.json
# with the flaws a real one gets, writes its report with `orvim-archive
# report` and checks the report in a real browser (check_report.mjs).
#
# Usage: report_check.sh <bin-dir> <out-dir>
#   <bin-dir> holds orvim-archive and orvim-station-sim. <out-dir> receives
#   the archive and its report (archive/, made anew), the programs' output
#   and log, and the screenshots, whose paths are printed.
#
# The archive covers 2025-12-14 and 2025-12-16 to 2025-12-17: 2025-12-15 is
# never synced (a hole in the coverage), 2025-12-17 is synced but has no
# traffic. After the sync one byte of a picture of event 5008 is changed and
# a picture of event 5002 removed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "$1")
out=$(realpath -m "$2")
scenario=$here/../report_scenario.json

if [ ! -d "$here/node_modules" ]; then
  echo "report_check: no $here/node_modules: run npm ci there" >&2
  exit 1
fi

# Ends the run when the archive or its report cannot be made.
fail() {
  echo "FAIL: $* (see $out)"
  echo "report-browser: 0 passed, 1 failed"
  exit 1
}

rm -rf "$out/archive"
mkdir -p "$out"
export ROOT_DIR=$out/archive JOTRA_LOG_FILE=$out/orvim-archive.log
unset JOTRA_LOG_DIR RPC_TLS RPC_TLS_CA_FILE RPC_TLS_CERT_FILE \
  RPC_TLS_KEY_FILE RPC_TLS_SERVER_NAME

# The station: it prints "listening on <address>" once it serves, and
# nothing else on standard output. It is stopped however this script ends.
sim_pid=
stop_station() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}
trap stop_station EXIT
coproc SIM {
  exec "$bin/orvim-station-sim" --listen 127.0.0.1:0 --scenario "$scenario" \
    2>"$out/station.txt"
}
sim_pid=$SIM_PID
line=
read -r -t 30 line <&"${SIM[0]}" || true
case "$line" in
  'listening on '*) export RPC_TARGET=${line#listening on } ;;
  *)
    echo "report_check: the station simulator did not start:" >&2
    cat "$out/station.txt" >&2
    exit 1 ;;
esac

day14=1765670400 day15=1765756800 day16=1765843200 day18=1766016000
"$bin/orvim-archive" sync "$day14" $((day15 - 1)) >"$out/sync.txt" ||
  fail "orvim-archive sync of 2025-12-14 exited with $?"
"$bin/orvim-archive" sync "$day16" $((day18 - 1)) >>"$out/sync.txt" ||
  fail "orvim-archive sync of 2025-12-16 to 2025-12-17 exited with $?"
stop_station

# A file that no longer matches its manifest, and one that is gone.
changed=$(cd "$ROOT_DIR" && echo *_5008)/id_5008-FULL_type_4.jpeg
missing=$(cd "$ROOT_DIR" && echo *_5002)/id_5002-PATCHB_type_3.jpeg
"${NODE:-node}" -e 'const fs = require("fs");
  const bytes = fs.readFileSync(process.argv[1]);
  bytes[bytes.length >> 1] ^= 0xff;
  fs.writeFileSync(process.argv[1], bytes);' "$ROOT_DIR/$changed"
rm "$ROOT_DIR/$missing"

"$bin/orvim-archive" report "$day14" $((day18 - 1)) >"$out/report.txt" ||
  fail "orvim-archive report exited with $?"

"${NODE:-node}" "$here/check_report.mjs" --root "$ROOT_DIR" --bin "$bin" --out "$out" \
  --scenario "$scenario" --from "$day14" --to $((day18 - 1)) \
  --changed "$changed" --missing "$missing"
