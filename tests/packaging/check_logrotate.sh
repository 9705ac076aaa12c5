#!/usr/bin/env bash
# Checks the logrotate file of orvim-archive ($2) with logrotate ($1): as it
# is installed, logrotate reads it without an error; pointed at a directory
# of its own in place of /var/log/orvim-archive, it rotates the log of a
# station that has one (renamed, the older copy compressed), leaves an empty
# log alone and ignores other files.
set -euo pipefail
logrotate=$1
conf=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "check_logrotate: $*"
  exit 1
}

out=$("$logrotate" -d -s "$work/state" "$conf" 2>&1) ||
  fail "logrotate -d: $out"
! grep -i error <<<"$out" || fail "logrotate -d"
grep -q '^rotating pattern: /var/log/orvim-archive/\*\.log ' <<<"$out" ||
  fail "logrotate -d read no pattern: $out"

logs=$work/logs
mkdir "$logs"
grep -q '^/var/log/orvim-archive/' "$conf" || fail "no /var/log/orvim-archive/"
sed "s|^/var/log/orvim-archive/|$logs/|" "$conf" >"$work/conf"
rotate() {
  "$logrotate" -f -s "$work/state" "$work/conf" ||
    fail "logrotate -f failed"
}
echo first >"$logs/station1.log"
: >"$logs/station2.log"
echo other >"$logs/notes.txt"
rotate
echo second >"$logs/station1.log"
rotate
got=$(cd "$logs" && ls)
want=$'notes.txt\nstation1.log.1\nstation1.log.2.gz\nstation2.log'
[ "$got" = "$want" ] || fail "after two rotations: $got"
[ "$(cat "$logs/station1.log.1")" = second ] || fail "station1.log.1"
[ "$(gzip -dc "$logs/station1.log.2.gz")" = first ] || fail "station1.log.2.gz"
