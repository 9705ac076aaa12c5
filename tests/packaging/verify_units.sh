#!/usr/bin/env bash
# Checks the systemd units of orvim-archive in $2 with systemd-analyze ($1)
# verify, each template instantiated for a station "demo": the service that
# the timer starts, the timer, and the import started by hand.
# systemd-analyze also checks that the program they run exists and that the
# manual page they name is found (under $3, as MANPATH). Any line that it
# prints about them is a failure.
set -euo pipefail
analyze=$1
units=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

instances=()
for template in orvim-archive@.service orvim-archive@.timer \
  orvim-archive-import@.service; do
  instance=${template/@/@demo}
  cp "$units/$template" "$work/$instance"
  instances+=("$work/$instance")
done
status=0
out=$(MANPATH=$3 "$analyze" verify "${instances[@]}" 2>&1) || status=$?
if [ "$status" -ne 0 ] || grep -q orvim-archive <<<"$out"; then
  printf 'systemd-analyze verify: status %d\n%s\n' "$status" "$out"
  exit 1
fi
