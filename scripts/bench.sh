#!/usr/bin/env bash
# Measures what orvim-cli costs: load-events of a simulated station whose
# events carry large pictures, and get-info, each run several times. Prints
# the medians of wall time, CPU time, minor page faults and peak RSS, the
# last also as a ratio to the largest response (one event's pictures), and
# the 90th percentile of wall time beside its median. It
# measures and asserts nothing; single runs on a loaded machine spread
# widely, so compare medians of the same session.
# Usage: scripts/bench.sh [build-dir] [runs [events [images [image-KiB]]]]
#   ORVIM_CLI names another orvim-cli to measure (default: the build's).
#   defaults: build, 7 runs, 3 events x 6 images x 2048 KiB;
#   "scripts/bench.sh build 5 1 1 102400" measures one image of 100 MiB.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
events=${3:-3}
images=${4:-6}
kib=${5:-2048}
cli=${ORVIM_CLI:-$build/src/orvim-cli}
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The scenario: events on the exported lane, one minute apart from
# 2024-05-01T10:00:00Z, each with pictures of the given size.
python3 - "$events" "$images" "$kib" >"$work/scenario.json" <<'EOF'
import json, sys
events, images, kib = (int(a) for a in sys.argv[1:])
kinds = ["OVERVIEW", "OVERVIEWB", "PATCH", "PATCHB", "FULL", "FULLB"]
scenario = {"events": [{
    "event": {"event_id": str(1000 + e), "lane": "PI-PL-W1",
              "timestamp": "2024-05-01T10:%02d:00Z" % e},
    "images": {"items": [{"id": "%d-%d" % (1000 + e, i),
                          "type": kinds[i % 6], "size": str(kib * 1024)}
                         for i in range(images)]}}
    for e in range(events)]}
json.dump(scenario, sys.stdout)
EOF

coproc SIM { exec "$build/tools/station-sim/orvim-station-sim" \
  --listen 127.0.0.1:0 --scenario "$work/scenario.json"; }
sim_pid=$SIM_PID
read -r -t 10 line <&"${SIM[0]}"

export RPC_TARGET=${line#listening on } JOTRA_LOG_FILE=$work/log
export ROOT_DIR=$work/out/ BENCH_CLEAN=$work/out
echo "bench: $events events x $images images x $kib KiB, $runs runs each," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
measure=("python3" "$root/scripts/bench_run.py")
"${measure[@]}" load-events "$runs" $((images * kib * 1024)) -- \
  "$cli" load-events 1714557600 $((1714557600 + 60 * events))
"${measure[@]}" get-info "$runs" 0 -- "$cli" get-info
