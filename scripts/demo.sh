#!/usr/bin/env bash
# The main job: sets up and builds, starts the station simulator on a free
# loopback port, runs get-info, exports the events of the last hour with
# load-events, lists the images of one exported event with load-images,
# shows the exported tree and the log, and stops the simulator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"

cli=$build/src/orvim-cli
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

run() {
  echo
  echo "\$ orvim-cli $*"
  local status=0
  "$cli" "$@" || status=$?
  echo "(exit status $status)"
}

now=$(date +%s)
run get-info
run load-events $((now - 3600)) "$now"

first=$(find "$ROOT_DIR" -mindepth 1 -maxdepth 1 -type d | sort | head -n 1)
if [ -n "$first" ]; then
  run load-images "${first##*_}"
fi

echo
echo "exported tree ($ROOT_DIR):"
find "$ROOT_DIR" | sort | sed "s#^$ROOT_DIR#  .#"
echo
echo "log: $JOTRA_LOG_FILE"
echo "requests the station received: $demo/requests.jsonl"
