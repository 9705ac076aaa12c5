#!/usr/bin/env bash
# Measures what orvim-archive costs against the simulator, one run each:
#  a. a latency-bound station: every image call waits 50 ms, 200 generated
#     events x 6 pictures x 64 KiB; events per second of a sync into an
#     empty root with parallel=1, 4 and 8;
#  b. a sync again over a complete archive of 10,000 generated events: wall
#     time, and the events calls and image calls the station received (from
#     its request record), with the default page and with page=10000;
#  c. peak RSS of a sync of a window of 100,000 small events (no pictures)
#     against one of 1,000;
#  d. the catalog's questions over 1,000,000 synthetic events filled through
#     the catalog's own rows (tools/catalog-fill; no station, no tree): the
#     fill, the size per event, a question with an empty answer (what any
#     question costs), "events last=3600" of one lane, "stats by=hour" over
#     one day, and "events" of a whole day as CSV to /dev/null. A question's
#     time is the best of 5 runs, wall clock; the empty question is also
#     asked of the sqlite3 shell on the same catalog, in turns with the
#     program, 9 times each, and their medians are printed side by side;
#  e. what flushing each event to stable storage costs: the latency-bound
#     sync of a. with parallel=4 on a real ext4 file system (a file made
#     here, loop-mounted), against the same program with its flushes turned
#     into no-ops by a preloaded library (tests/support/skip_syncs.c); the
#     best of two runs each, taken in turns. Needs root to mount, and
#     mkfs.ext4 (e2fsprogs); skipped without them;
#  f. the records of 100,000 events (no pictures, synced into a root of
#     their own with the flushes skipped as in e.): "catalog" rebuilding
#     their catalog, and one question answered the hand-written way (jq
#     over every record.json) and by "events", side by side;
#  g. "report" over 100,000 generated events of ten days, pictures at the
#     simulator's own size (about 13 KB each), synced into a root of their
#     own with the flushes skipped as in e., but for the last five minutes:
#     the first report (wall and CPU time, peak RSS, thumbnails per second
#     of the whole run, and the report's disk use per event), from a cold
#     page cache beside a verify of the same tree and the disk's read rate
#     (the cache is dropped when the script runs as root); then a sync
#     of those five minutes and the report after it, which rewrites one
#     day. The report's own flushes are not skipped. The setup writes
#     8 GB of pictures and takes as long as the simulator needs to make
#     them (some 15 to 30 minutes on 2 cores).
# Prints one line per measurement and a summary line per part. It measures
# and asserts nothing; single runs on a loaded machine spread widely, so the
# load is printed first.
# Usage: scripts/bench-archive.sh [build-dir]
#          [sync|catalog|flush|records|report]...
#   sync runs a to c only, catalog d, flush e, records f, report g; all by
#   default.
#   ORVIM_ARCHIVE names another orvim-archive to measure (default: the
#   build's). ORVIM_BENCH_EVENTS changes the catalog's size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
parts=${*:2}
parts=${parts:-sync catalog flush records report}
archive=${ORVIM_ARCHIVE:-$build/archive/orvim-archive}
sim=$build/tools/station-sim/orvim-station-sim
fill=$build/tools/catalog-fill/catalog-fill
skip_syncs=$build/tests/support/liborvim_skip_syncs.so
work=$(mktemp -d)
sim_pid=
trap 'stop_sim; unmount_disk; rm -rf "$work"' EXIT

# Every window starts at 2026-01-01T00:00:00Z.
start=1767225600

# Writes the scenario $work/small-$1.json: $1 events without pictures (a
# generated event always has six), one second apart from $start, on two
# lanes.
scenario_small() {
  python3 - "$1" "$start" >"$work/small-$1.json" <<'EOF'
import json, sys, time
count, start = int(sys.argv[1]), int(sys.argv[2])
stamp = lambda s: time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(s))
json.dump({"events": [{
    "event": {"event_id": str(1 + e), "timestamp": stamp(start + e),
              "lane": ("PI-PL-W1", "PI-PL-E1")[e % 2], "vrp": "WX%05d" % e},
    "images": {}} for e in range(count)]}, sys.stdout)
EOF
}

# Starts the simulator with the options that follow, recording the requests
# in $work/record.jsonl.
start_sim() {
  stop_sim
  rm -f "$work/record.jsonl"
  coproc SIM { exec "$sim" --listen 127.0.0.1:0 --record "$work/record.jsonl" \
    "$@"; }
  sim_pid=$SIM_PID
  local line
  read -r -t 60 line <&"${SIM[0]}"
  export RPC_TARGET=${line#listening on }
}

# Stops the simulator, if one runs.
stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

# Builds the library that turns flushes into no-ops, if it is missing.
need_skip_syncs() {
  [ -f "$skip_syncs" ] ||
    cmake --build "$build" --target orvim_skip_syncs >/dev/null
}

# Unmounts the file system of e., if it is mounted.
unmount_disk() {
  if mountpoint -q "$work/ext4" 2>/dev/null; then umount "$work/ext4"; fi
}

# Prints the least of the numbers given.
least() {
  printf '%s\n' "$@" | sort -g | head -n 1
}

# Runs "orvim-archive sync" with the root $1 and the arguments that follow;
# it must end with status 0. Sets seen (events of the window) and wall (the
# run's seconds) from its summary line, and rss (peak KiB) from GNU time.
archive_sync() {
  local dir=$1 status=0
  shift
  mkdir -p "$dir"
  ROOT_DIR=$dir /usr/bin/time -f %M -o "$work/time" "$archive" sync "$@" \
    >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || {
    echo "bench-archive: sync $*: status $status: $(tail -n 1 "$work/out")"
    exit 1
  }
  rss=$(cat "$work/time")
  seen=$(sed -n 's/^summary: seen:\([0-9]*\) .*/\1/p' "$work/out")
  wall=$(sed -n 's/^summary: .* seconds:\([0-9.]*\)$/\1/p' "$work/out")
}

# Counts the requests of method $1 in the record after its line $2.
calls() {
  tail -n +$(($2 + 1)) "$work/record.jsonl" | grep -c "\"method\":\"$1\"" ||
    true
}

export JOTRA_LOG_FILE=$work/log
echo "bench-archive: load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"

if [[ " $parts " == *" sync "* ]]; then
# a. Latency-bound: one event a second.
start_sim --generate 200 --seed 1 --window "$start:$((start + 200))" \
  --image-size 65536 --image-delay-ms 50
line="latency-bound, 200 events x 6 x 64 KiB, 50 ms per image call:"
for parallel in 1 4 8; do
  archive_sync "$work/latency-$parallel" "$start" $((start + 199)) parallel=$parallel
  rate[parallel]=$(echo "$seen $wall" | awk '{ printf "%.1f", $1 / $2 }')
  line+=" parallel=$parallel ${rate[parallel]} events/s,"
  rm -rf "$work/latency-$parallel"
done
echo "${line%,}"
speedup=$(echo "${rate[4]} ${rate[1]}" | awk '{ printf "%.2f", $1 / $2 }')

# b. A sync again over a complete archive of 10,000 events spread over a day
# (one every 8.64 s).
start_sim --generate 10000 --seed 2 --window "$start:$((start + 86400))"
archive_sync "$work/rerun" "$start" $((start + 86399)) parallel=8
line="sync again, complete archive of $seen events:"
for page in 500 10000; do
  before=$(wc -l <"$work/record.jsonl")
  archive_sync "$work/rerun" "$start" $((start + 86399)) page=$page
  events_calls=$(calls GetLatestVehicleEvents "$before")
  image_calls=$(calls LoadVehicleEventImages "$before")
  line+=" page=$page $wall s, $events_calls events calls, $image_calls image calls;"
  rerun_wall[page]=$wall rerun_events[page]=$events_calls
done
echo "${line%;}"
rm -rf "$work/rerun"

# c. Peak RSS against the size of the window.
line="peak RSS of a sync of small events:"
for count in 1000 100000; do
  scenario_small "$count"
  start_sim --scenario "$work/small-$count.json"
  archive_sync "$work/small" "$start" $((start + count - 1))
  peak[count]=$rss
  line+=" $count events $(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }') MiB,"
  rm -rf "$work/small"
done
stop_sim
ratio=$(echo "${peak[100000]} ${peak[1000]}" | awk '{ printf "%.2f", $1 / $2 }')
echo "${line%,} (ratio $ratio)"

echo "bench-archive: parallel=4 / parallel=1 = $speedup (target >= 3.2);" \
  "sync again ${rerun_wall[500]} s with ${rerun_events[500]} events calls" \
  "(page=10000: ${rerun_wall[10000]} s, ${rerun_events[10000]});" \
  "peak RSS 100,000 / 1,000 events = $ratio (target <= 1.2)"
fi

# d. The catalog's questions.
if [[ " $parts " == *" catalog "* ]]; then
  count=${ORVIM_BENCH_EVENTS:-1000000}
  # The catalog ends now, so that last= asks about its last hour; the day
  # asked about is the last whole UTC day before now.
  now=$(date +%s)
  day=$(((now / 86400 - 1) * 86400))
  mkdir -p "$work/catalog"
  began=$EPOCHREALTIME
  "$fill" "$work/catalog/catalog.sqlite" "$count" "$now"
  seconds=$(echo "$began $EPOCHREALTIME" | awk '{ printf "%.1f", $2 - $1 }')
  bytes=$(stat -c %s "$work/catalog/catalog.sqlite")
  echo "catalog of $count synthetic events: filled in $seconds s" \
    "($(echo "$count $seconds" | awk '{ printf "%.0f", $1 / $2 }') events/s)," \
    "$(echo "$bytes $count" | awk '{ printf "%.0f", $1 / $2 }') bytes per event"

  # Runs the question that follows 5 times, its answer to /dev/null; sets
  # best (ms, the shortest run's wall time), cpu (ms, the least user and
  # system time of a run, which a busy machine inflates less) and rows
  # (lines of the answer, header included).
  ask() {
    local run start status=0
    best=1e9 cpu=1e9
    for run in 1 2 3 4 5; do
      start=$EPOCHREALTIME
      ROOT_DIR=$work/catalog /usr/bin/time -f "%U %S" -o "$work/time" \
        "$archive" "$@" >/dev/null || status=$?
      [ "$status" -eq 0 ] || {
        echo "bench-archive: $*: status $status"
        exit 1
      }
      best=$(echo "$start $EPOCHREALTIME $best" |
        awk '{ t = ($2 - $1) * 1000; printf "%.1f", t < $3 ? t : $3 }')
      cpu=$(echo "$(cat "$work/time") $cpu" |
        awk '{ t = ($1 + $2) * 1000; printf "%.0f", t < $3 ? t : $3 }')
    done
    rows=$(ROOT_DIR=$work/catalog "$archive" "$@" | wc -l)
  }
  ask events 0 0 format=csv
  empty="$best ms (cpu $cpu ms)"
  # The same empty question asked by the sqlite3 shell, with the columns of
  # the program's own header, and by the program, in turns, 9 times each:
  # the median wall time of each, in ms.
  columns=$(ROOT_DIR=$work/catalog "$archive" events 0 0 format=csv)
  shell_times=() program_times=()
  for run in 1 2 3 4 5 6 7 8 9; do
    start=$EPOCHREALTIME
    sqlite3 -csv -header "$work/catalog/catalog.sqlite" \
      "SELECT $columns FROM events WHERE seconds BETWEEN 0 AND 0
       ORDER BY seconds, nanos, id" >/dev/null
    shell_times+=("$(echo "$start $EPOCHREALTIME" |
      awk '{ printf "%.2f", ($2 - $1) * 1000 }')")
    start=$EPOCHREALTIME
    ROOT_DIR=$work/catalog "$archive" events 0 0 format=csv >/dev/null
    program_times+=("$(echo "$start $EPOCHREALTIME" |
      awk '{ printf "%.2f", ($2 - $1) * 1000 }')")
  done
  shell_median=$(printf '%s\n' "${shell_times[@]}" | sort -g | sed -n 5p)
  program_median=$(printf '%s\n' "${program_times[@]}" | sort -g | sed -n 5p)
  empty_ratio=$(echo "$program_median $shell_median" |
    awk '{ printf "%.2f", $1 / $2 }')
  echo "empty answer, median of 9 in turns (wall): sqlite3 shell" \
    "$shell_median ms, orvim-archive $program_median ms"
  ask events last=3600 lane=PI-PL-W1 format=csv
  lane=$best lane_rows=$((rows - 1)) lane_cpu=$cpu
  ask stats "$day" $((day + 86399)) by=hour format=csv
  stats=$best stats_cpu=$cpu
  ask events "$day" $((day + 86399)) format=csv
  csv=$best day_rows=$((rows - 1)) csv_cpu=$cpu
  rate=$(echo "$day_rows $csv" | awk '{ printf "%.0f", $1 / $2 * 1000 }')
  echo "questions of $count events, best of 5 (wall, then cpu):" \
    "empty answer $empty;" \
    "events last=3600 lane=PI-PL-W1 $lane ms (cpu $lane_cpu ms," \
    "$lane_rows events);" \
    "stats by=hour over one day $stats ms (cpu $stats_cpu ms);" \
    "events of one day as CSV $csv ms (cpu $csv_cpu ms, $day_rows events," \
    "$rate rows/s)"
  echo "bench-archive: empty answer $empty_ratio times the sqlite3 shell's" \
    "(target <= 2);" \
    "events last=3600 one lane $lane ms (target <= 50);" \
    "stats by=hour one day $stats ms (target <= 300);" \
    "CSV of one day $rate rows/s (target >= 500000)"
fi

# e. The cost of the flushes, on ext4 in a file of 1 GiB, loop-mounted.
cost=skipped
if [[ " $parts " == *" flush "* ]] && [ "$(id -u)" = 0 ] &&
  command -v mkfs.ext4 >/dev/null; then
  need_skip_syncs
  truncate -s 1G "$work/ext4.img"
  mkfs.ext4 -q -F "$work/ext4.img"
  mkdir "$work/ext4"
  mount -o loop "$work/ext4.img" "$work/ext4"
  start_sim --generate 200 --seed 1 --window "$start:$((start + 200))" \
    --image-size 65536 --image-delay-ms 50
  flushed=() skipped=()
  for _ in 1 2; do
    archive_sync "$work/ext4/root" "$start" $((start + 199)) parallel=4
    flushed+=("$wall")
    rm -rf "$work/ext4/root"
    LD_PRELOAD=$skip_syncs archive_sync "$work/ext4/root" "$start" \
      $((start + 199)) parallel=4
    skipped+=("$wall")
    rm -rf "$work/ext4/root"
  done
  stop_sim
  unmount_disk
  with=$(least "${flushed[@]}") without=$(least "${skipped[@]}")
  read -r flush_ratio cost < <(echo "$with $without" |
    awk '{ printf "%.3f %.1f\n", $1 / $2, 100 * ($1 - $2) / $1 }')
  echo "flush cost on ext4 (loop), 200 events x 6 x 64 KiB, 50 ms per image" \
    "call, parallel=4, best of 2: flushed $with s, not flushed $without s," \
    "ratio $flush_ratio, cost $cost % of the run"
fi

if [[ " $parts " == *" flush "* ]]; then
  echo "bench-archive: flush cost $cost % (target <= 10 %)"
fi

# f. The records of 100,000 events: the catalog made again from them, and a
# question answered by jq over them and by the catalog.
if [[ " $parts " == *" records "* ]]; then
  need_skip_syncs
  count=100000
  [ -f "$work/small-$count.json" ] || scenario_small $count
  start_sim --scenario "$work/small-$count.json"
  LD_PRELOAD=$skip_syncs archive_sync "$work/records" "$start" \
    $((start + count - 1)) parallel=8
  stop_sim
  began=$EPOCHREALTIME
  ROOT_DIR=$work/records "$archive" catalog >"$work/out"
  seconds=$(echo "$began $EPOCHREALTIME" | awk '{ printf "%.2f", $2 - $1 }')
  echo "catalog rebuilt from $count records in $seconds s" \
    "($(echo "$count $seconds" | awk '{ printf "%.0f", $1 / $2 }') events/s):" \
    "$(cat "$work/out")"
  # One plate, asked both ways; both must find the one event.
  plate=WX04321
  began=$EPOCHREALTIME
  by_jq=$(find "$work/records" -name record.json -print0 |
    xargs -0 jq -r "select(.event.vrp == \"$plate\") | .event.event_id")
  jq_seconds=$(echo "$began $EPOCHREALTIME" | awk '{ printf "%.2f", $2 - $1 }')
  began=$EPOCHREALTIME
  by_events=$(ROOT_DIR=$work/records "$archive" events "$start" \
    $((start + count)) plate=$plate format=csv | tail -n +2 | cut -d, -f2)
  events_seconds=$(echo "$began $EPOCHREALTIME" |
    awk '{ printf "%.3f", $2 - $1 }')
  [ "$by_jq" = "$by_events" ] || {
    echo "bench-archive: jq found '$by_jq', events found '$by_events'"
    exit 1
  }
  echo "plate=$plate over $count events: jq over the records $jq_seconds s," \
    "orvim-archive events $events_seconds s (both found event $by_events)"
  echo "bench-archive: catalog rebuild $(echo "$count $seconds" |
    awk '{ printf "%.0f", $1 / $2 }') events/s (target >= 20000)"
fi

# g. The report of 100,000 events over ten days: the first one, then the one
# after a sync of the five minutes left out.
if [[ " $parts " == *" report "* ]]; then
  need_skip_syncs
  count=100000
  end=$((start + 10 * 86400))
  start_sim --generate $count --seed 3 --window "$start:$end"
  LD_PRELOAD=$skip_syncs archive_sync "$work/report" "$start" $((end - 301)) \
    parallel=8
  events=$seen
  echo "report setup: $events events synced in $wall s (flushes skipped)," \
    "$(du -sh "$work/report" | cut -f1) in the tree"

  # Runs "orvim-archive report" over the root of g.; it must end with status
  # 0. Sets wall and cpu (seconds, user and system), rss (peak KiB),
  # thumbnails (made) and summary (its first line).
  report_run() {
    local status=0
    ROOT_DIR=$work/report /usr/bin/time -f "%e %U %S %M" -o "$work/time" \
      "$archive" report >"$work/out" || status=$?
    [ "$status" -eq 0 ] || {
      echo "bench-archive: report: status $status: $(tail -n 1 "$work/out")"
      exit 1
    }
    read -r wall cpu rss < <(awk \
      '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/time")
    summary=$(head -n 1 "$work/out")
    thumbnails=$(echo "$summary" | sed -n 's/.* thumbnails:\([0-9]*\) .*/\1/p')
  }
  # Both from a cold page cache, when it can be dropped (as root): a
  # verify of the tree, then the first report, beside the disk's own read
  # rate (a file of 1 GiB read once).
  cold() {
    sync
    [ -w /proc/sys/vm/drop_caches ] && echo 3 >/proc/sys/vm/drop_caches
  }
  tree_bytes=$(du -s --block-size=1 "$work/report" | cut -f1)
  head -c 1073741824 /dev/urandom >"$work/disk"
  cold
  disk_start=$(date +%s.%N)
  cat "$work/disk" >/dev/null
  disk_rate=$(echo "$disk_start $(date +%s.%N)" |
    awk '{ printf "%.0f", 1024 / ($2 - $1) }')
  rm "$work/disk"
  cold
  ROOT_DIR=$work/report /usr/bin/time -f "%e %U %S" -o "$work/time" \
    "$archive" verify >/dev/null || true
  read -r verify_wall verify_cpu < <(awk \
    '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$work/time")
  cold
  report_run
  first=$wall
  echo "cold cache$([ -w /proc/sys/vm/drop_caches ] || echo ' (not dropped)'):" \
    "disk $disk_rate MiB/s; verify $verify_wall s (cpu $verify_cpu s)," \
    "$(echo "$tree_bytes $verify_wall" |
      awk '{ printf "%.0f", $1 / 1048576 / $2 }') MiB/s of the tree;" \
    "first report $wall s, $(echo "$tree_bytes $wall" |
      awk '{ printf "%.0f", $1 / 1048576 / $2 }') MiB/s;" \
    "report/verify $(echo "$wall $verify_wall" |
      awk '{ printf "%.2f", $1 / $2 }') (target <= 1.2)"
  rate=$(echo "$thumbnails $wall" | awk '{ printf "%.0f", $1 / $2 }')
  bytes=$(du -s --block-size=1 "$work/report/report" | cut -f1)
  per_event=$(echo "$bytes $events" | awk '{ printf "%.0f", $1 / $2 }')
  echo "first report of $events events: $wall s (cpu $cpu s), peak RSS" \
    "$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }') MiB," \
    "$rate thumbnails/s, $((bytes / 1048576)) MiB on disk" \
    "($per_event bytes/event); $summary"

  LD_PRELOAD=$skip_syncs archive_sync "$work/report" $((end - 300)) \
    $((end - 1))
  [ "$seen" -gt 0 ] || {
    echo "bench-archive: the simulator has no event in the last five minutes"
    exit 1
  }
  stop_sim
  report_run
  echo "report after a sync of $seen more events: $wall s (cpu $cpu s);" \
    "$summary"
  echo "bench-archive: report first $first s (target <= 60), thumbnails" \
    "$rate/s, incremental $wall s (target <= 2), size $per_event bytes/event"
fi
