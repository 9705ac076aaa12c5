#!/usr/bin/env bash
# Runs the shell examples of one document as a cram test, the way a reader
# would meet them: the three programs on PATH, a station simulator serving its
# built-in scenario on a free loopback port, its address in RPC_TARGET, and a
# home directory of its own, so that nothing is written outside a temporary
# directory.
#
# Usage: run_examples.sh <bin-dir> <scenarios-dir> <document>
#   <bin-dir> holds orvim-cli, orvim-archive and orvim-station-sim.
#   A Markdown document is its own test: its examples are its indented code
#   blocks ("    $ command", then the expected output). A manual page's
#   examples are the .nf/.fi blocks of its EXAMPLES section (man_examples.py).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(realpath "$1") scenarios=$(realpath "$2") document=$(realpath "$3")

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/home" "$work/cram"
export PATH="$bin:$PATH"
export HOME=$work/home SCENARIOS=$scenarios
unset ROOT_DIR JOTRA_LOG_FILE JOTRA_LOG_DIR XDG_STATE_HOME RPC_TLS \
  RPC_TLS_CA_FILE RPC_TLS_CERT_FILE RPC_TLS_KEY_FILE RPC_TLS_SERVER_NAME

# The station: it prints "listening on <address>" once it serves.
orvim-station-sim --listen 127.0.0.1:0 --record "$work/requests.jsonl" \
  >"$work/station.txt" 2>&1 &
sim_pid=$!
for _ in $(seq 300); do
  grep -q '^listening on ' "$work/station.txt" && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
address=$(sed -n 's/^listening on //p' "$work/station.txt")
if [ -z "$address" ]; then
  echo "run_examples: the station simulator did not start:" >&2
  cat "$work/station.txt" >&2
  exit 1
fi
export RPC_TARGET=$address

case "$document" in
  *.md)
    test=$work/cram/$(basename "$document" .md).t
    cp "$document" "$test"
    indent=4 ;;
  *)
    test=$work/cram/$(basename "$document").t
    python3 "$here/man_examples.py" "$document" >"$test"
    indent=2 ;;
esac
# orvim-cli makes its default output root, /home/user/orvim-cli, on every run
# without ROOT_DIR. As root (as in CI) the examples get a /home of their own,
# an empty tmpfs in a mount namespace, so that nothing is made on the
# machine; not when what they need lies under /home itself.
private_home=()
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  case "$bin:$scenarios:$work" in
    /home/* | *:/home/*) ;;
    *) private_home=(unshare --mount --propagation private
         sh -c 'mount -t tmpfs tmpfs /home && exec "$@"' sh) ;;
  esac
fi

# timeout runs cram in a process group of its own and ends the group when
# the time is up; once cram is done, what an example left running (a station
# it started) is ended with the group too.
cd "$work"
timeout "${ORVIM_EXAMPLES_TIMEOUT:-240}" "${private_home[@]}" \
  cram3 --indent="$indent" --shell=/bin/bash "$test" &
cram_pid=$!
status=0
wait "$cram_pid" || status=$?
kill -- "-$cram_pid" 2>/dev/null || true
exit "$status"
