#!/usr/bin/env bash
# Checks what the project installs, in two ways:
#  1. cmake --install of the build into a temporary prefix: the installed
#     orvim-cli runs without LD_LIBRARY_PATH, and a program of another project
#     builds against the support library with find_package;
#  2. the Debian package: built with CPack, installed with apt-get, then the
#     installed orvim-cli asks the installed simulator for its info, the
#     manual pages render without warnings, the completions are in place, a
#     program builds against the support library with find_package and with
#     pkg-config; finally the package is removed again.
# Usage: scripts/check-install.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
consumer=$root/tests/install/consumer

# Starts orvim-station-sim ($1) on a free port; sets sim_pid and address.
start_sim() {
  coproc SIM { exec "$1" --listen 127.0.0.1:0; }
  sim_pid=$SIM_PID
  local line
  read -r -t 10 line <&"${SIM[0]}"
  address=${line#listening on }
}

stop_sim() {
  kill "$sim_pid"
  wait "$sim_pid"
  sim_pid=
}

# Runs get-info through orvim-cli ($1) against the station at $address.
check_get_info() {
  local out status=0
  out=$(env -u LD_LIBRARY_PATH RPC_TARGET="$address" ROOT_DIR="$work/out" \
    JOTRA_LOG_FILE="$work/log" "$1" get-info 2>"$work/err") || status=$?
  [ "$status" -eq 0 ] || { echo "check-install: $1 get-info: status $status"; exit 1; }
  [ ! -s "$work/err" ] || { echo "check-install: $1 wrote to stderr"; exit 1; }
  case "$out" in
    '{"stats":{"uuid":'*'"limits": {"lanes": [{"name":"PI-PL-W1"'*) ;;
    *) echo "check-install: unexpected report: $out"; exit 1 ;;
  esac
}

# Builds and runs the consumer program with the CMake package under $1.
check_find_package() {
  cmake -S "$consumer" -B "$work/consumer-cmake" -G Ninja \
    -DCMAKE_PREFIX_PATH="$1" >/dev/null
  cmake --build "$work/consumer-cmake" >/dev/null
  JOTRA_LOG_FILE="$work/log" "$work/consumer-cmake/consumer" "$work/made/a"
  rm -rf "$work/consumer-cmake" "$work/made"
}

echo "== cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
start_sim "$build/tools/station-sim/orvim-station-sim"
check_get_info "$prefix/bin/orvim-cli"
stop_sim
check_find_package "$prefix"

echo "== Debian package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/orvim-cli_*.deb)
dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends):'
"${sudo[@]}" apt-get install -y -qq "$deb" >/dev/null
start_sim /usr/bin/orvim-station-sim
check_get_info /usr/bin/orvim-cli
stop_sim
for page in orvim-cli orvim-station-sim; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \
    "/usr/share/man/man1/$page.1"* 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "check-install: man $page: $warnings"; exit 1; }
  [ -f "/usr/share/bash-completion/completions/$page" ]
done
check_find_package /usr
g++ -std=c++17 -o "$work/consumer-pc" "$consumer/consumer.cc" \
  $(pkg-config --cflags --libs orvim-support)
JOTRA_LOG_FILE="$work/log" "$work/consumer-pc" "$work/made/b"
"${sudo[@]}" apt-get remove -y -qq orvim-cli >/dev/null
[ ! -e /usr/bin/orvim-cli ] || { echo "check-install: package not removed"; exit 1; }
echo "check-install: 2 passed, 0 failed"
