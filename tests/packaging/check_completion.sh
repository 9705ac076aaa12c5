#!/usr/bin/env bash
# Checks the bash completions in $1 as bash calls them: for each case, the
# words typed so far (the last one being completed) and the completions
# offered, in order.
set -uo pipefail
dir=$1
status=0
for program in orvim-archive orvim-station-sim; do
  # shellcheck source=/dev/null
  source "$dir/$program"
done

# expect <function> <wanted completions> <words...>
expect() {
  local function=$1 want=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  "$function" 2>/dev/null
  if [ "${COMPREPLY[*]}" != "$want" ]; then
    echo "$*: offered \"${COMPREPLY[*]}\", not \"$want\""
    status=1
  fi
}

expect _orvim_archive "--help --version" orvim-archive --
expect _orvim_archive "help" orvim-archive he
expect _orvim_archive "events" orvim-archive help ev
expect _orvim_archive "" orvim-archive help events ""
expect _orvim_archive "sync stats status" orvim-archive s
expect _orvim_archive "repair report" orvim-archive rep
expect _orvim_archive "max-gvw=" orvim-archive report m
expect _orvim_archive "acknowledge" orvim-archive ack
expect _orvim_archive "reason=" orvim-archive acknowledge 101_3 r
expect _orvim_archive "max-age=" orvim-archive status m
expect _orvim_archive "refresh=1 rebind=1 retention= report=1" orvim-archive sync re
expect _orvim_archive "" orvim-archive --version ""
expect _orvim_archive "parallel=" orvim-archive sync par
expect _orvim_archive "time" orvim-archive events order = t
expect _orvim_archive "violations=1 violation=" orvim-archive stats viol
expect _orvim_station_sim "--version" orvim-station-sim --v
expect _orvim_station_sim "--bounds" orvim-station-sim --b
expect _orvim_station_sim "nanos nanos-to-excluded" orvim-station-sim \
  --bounds n
exit "$status"
