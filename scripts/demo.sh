#!/usr/bin/env bash
# The main job: sets up and builds the three programs (not the tests),
# starts the station simulator on a free loopback port, runs get-info,
# exports the events of the last hour with load-events, lists the images of
# one exported event with load-images, shows the exported tree; then keeps
# an archive of the station with orvim-archive: a sync of the last two
# hours, the same sync again (every event skipped), verify, sha256sum -c in
# one archived event, and report, the archive's static web site; shows
# where the logs are and, last, the report's index.html to open, and stops
# the simulator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" --target orvim-cli --target orvim-archive \
  --target orvim-station-sim --target orvim_bin

cli=$build/src/orvim-cli
archive=$build/archive/orvim-archive
sim=$build/tools/station-sim/orvim-station-sim
demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo"

# The simulator prints "listening on <address>" once it serves.
coproc SIM { exec "$sim" --listen 127.0.0.1:0 --record "$demo/requests.jsonl"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r -t 10 line <&"${SIM[0]}"
address=${line#listening on }
echo "station simulator: $address"

export RPC_TARGET=$address
export ROOT_DIR=$demo/export
export JOTRA_LOG_FILE=$demo/orvim-cli.log

# Runs program $1 with the arguments that follow, showing the command line
# and its exit status.
run() {
  local program=$1 status=0
  shift
  echo
  echo "\$ ${program##*/} $*"
  "$program" "$@" || status=$?
  echo "(exit status $status)"
}

# The first event directory under $1, in name order.
first_event() {
  find "$1" -mindepth 1 -maxdepth 1 -type d | sort | head -n 1
}

now=$(date +%s)
run "$cli" get-info
run "$cli" load-events $((now - 3600)) "$now"

first=$(first_event "$ROOT_DIR")
if [ -n "$first" ]; then
  run "$cli" load-images "${first##*_}"
fi

echo
echo "exported tree ($ROOT_DIR):"
find "$ROOT_DIR" | sort | sed "s#^$ROOT_DIR#  .#"

# The archive: every event, on every lane; the second sync finds them all
# complete.
export ROOT_DIR=$demo/archive
export JOTRA_LOG_FILE=$demo/orvim-archive.log
run "$archive" sync last=7200
run "$archive" sync last=7200
run "$archive" verify
first=$(first_event "$ROOT_DIR")
if [ -n "$first" ]; then
  echo
  echo "\$ cd ${first#"$root/"} && sha256sum -c .sha256"
  (cd "$first" && sha256sum -c .sha256) || echo "(exit status $?)"
fi
run "$archive" report

echo
echo "logs: $demo/orvim-cli.log, $JOTRA_LOG_FILE"
echo "requests the station received: $demo/requests.jsonl"
echo "report: open file://$ROOT_DIR/report/index.html in a browser"
