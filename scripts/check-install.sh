#!/usr/bin/env bash
# Checks what the project installs, in two ways:
#  1. cmake --install of the build into a temporary prefix: the installed
#     orvim-cli and orvim-archive run without LD_LIBRARY_PATH, the files
#     shipped beside them are in place (below), and a program of another
#     project builds against the support library with find_package;
#  2. the Debian packages: built with dpkg-buildpackage from a clean copy of
#     the sources (the committed tree plus uncommitted changes of tracked
#     files), lintian-clean, installed with apt-get; then the installed
#     orvim-cli, without RUNPATH, asks the installed simulator for its info,
#     the installed orvim-archive keeps an archive of it, the systemd
#     templates pass systemd-analyze verify and none of them is enabled,
#     /etc/orvim-archive/ is there, the manual pages render without warnings,
#     the completions are in place, a program builds against
#     liborvim-support-dev with find_package and with pkg-config; finally the
#     packages are purged and nothing of them is left.
# In both, the files shipped beside the programs are checked where they are
# installed: the three systemd templates, the example of a station's
# settings, the logrotate file (which logrotate reads without an error), and
# the version that the programs and the manual pages' footers tell.
# Usage: scripts/check-install.sh [build-dir]
set -euo pipefail
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
sim_pid=
packages=(orvim-cli libjotra1 liborvim-support-dev)
installed=
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  [ -z "$installed" ] ||
    "${sudo[@]}" apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

consumer=$root/tests/install/consumer

fail() {
  echo "check-install: $*"
  exit 1
}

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

# Runs program $1 with output root $2 and the arguments that follow against
# the station at $address, without LD_LIBRARY_PATH; it must end with status
# 0 and write nothing to stderr. Its output is left in $work/stdout.
run_program() {
  local program=$1 root=$2 status=0
  shift 2
  env -u LD_LIBRARY_PATH RPC_TARGET="$address" ROOT_DIR="$root" \
    JOTRA_LOG_FILE="$work/log" "$program" "$@" >"$work/stdout" \
    2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || fail "$program $*: status $status: $(cat "$work/stdout")"
  [ ! -s "$work/err" ] || fail "$program $* wrote to stderr"
}

# Runs get-info through orvim-cli ($1) against the station at $address.
check_get_info() {
  local out
  run_program "$1" "$work/out" get-info
  out=$(cat "$work/stdout")
  case "$out" in
    '{"stats":{"uuid":'*'"limits": {"lanes": [{"name":"PI-PL-W1"'*) ;;
    *) fail "unexpected report: $out" ;;
  esac
}

# Keeps an archive of the station at $address with orvim-archive ($1): verify
# of an empty root, a sync of the last two hours that exports events, a second
# one that skips them all, verify of the archive, and sha256sum -c in one of
# its events.
check_archive() {
  local archive=$work/archive event
  mkdir "$archive"
  run_program "$1" "$archive" verify
  [ "$(cat "$work/stdout")" = "summary: events:0 intact:0 damaged:0 incomplete:0 absent:0 norecord:0 catalog:0" ] ||
    fail "$1 verify of an empty root: $(cat "$work/stdout")"
  run_program "$1" "$archive" sync last=7200
  grep -q '^exported ' "$work/stdout" || fail "$1 sync exported nothing"
  run_program "$1" "$archive" sync last=7200
  [ "$(grep -cv '^skipped ' "$work/stdout")" -eq 1 ] && grep -q \
    '^summary: seen:[1-9][0-9]* exported:0 skipped:[1-9][0-9]* failed:0 ' \
    "$work/stdout" || fail "$1 sync again: $(cat "$work/stdout")"
  run_program "$1" "$archive" verify
  grep -q '^summary: events:[1-9][0-9]* intact:[1-9][0-9]* damaged:0 incomplete:0 absent:0 norecord:0 catalog:0$' \
    "$work/stdout" || fail "$1 verify: $(cat "$work/stdout")"
  event=$(find "$archive" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  (cd "$event" && sha256sum --quiet --strict -c .sha256) ||
    fail "sha256sum -c in $event"
  rm -rf "$archive"
}

# The installed systemd templates, for a station named station1: checked by
# systemd-analyze verify (which also finds the program and the manual page
# they name), with no line about them; and the installation enabled none.
check_units() {
  local out enabled
  out=$(systemd-analyze verify orvim-archive@station1.service \
    orvim-archive@station1.timer orvim-archive-import@station1.service 2>&1) ||
    fail "systemd-analyze verify: $out"
  ! grep orvim-archive <<<"$out" || fail "systemd-analyze verify"
  enabled=$(find /etc/systemd -name 'orvim-archive*' 2>/dev/null)
  [ -z "$enabled" ] || fail "enabled on installation: $enabled"
}

# The files shipped beside the programs of the installation under the prefix
# $1, with its configuration under $2, of version $3: the systemd templates,
# the example of a station's settings, the logrotate file, read by
# logrotate without an error, and the version that orvim-archive,
# orvim-station-sim and the manual pages' footers tell.
check_shipped() {
  local prefix=$1 etc=$2 version=$3 file out program page footer
  for file in lib/systemd/system/orvim-archive@.service \
    lib/systemd/system/orvim-archive@.timer \
    lib/systemd/system/orvim-archive-import@.service \
    share/doc/orvim-cli/examples/orvim-archive-station.env; do
    [ -f "$prefix/$file" ] || fail "$prefix/$file not installed"
  done
  out=$(logrotate -d -s "$work/logrotate.state" \
    "$etc/logrotate.d/orvim-archive" 2>&1) || fail "logrotate -d: $out"
  ! grep -i error <<<"$out" || fail "logrotate -d $etc/logrotate.d/orvim-archive"
  for program in orvim-archive orvim-station-sim; do
    out=$(env -u LD_LIBRARY_PATH "$prefix/bin/$program" --version)
    [ "$out" = "$program $version" ] || fail "$program --version: $out"
  done
  for page in orvim-cli orvim-archive orvim-station-sim; do
    footer=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l \
      "$prefix/share/man/man1/$page.1"* 2>/dev/null | tail -n 1)
    [[ "$footer" = "orvim-cli $version "* ]] ||
      fail "man $page: footer $footer"
  done
}

# Builds and runs the consumer program with the CMake package under $1.
check_find_package() {
  cmake -S "$consumer" -B "$work/consumer-cmake" -G Ninja \
    -DCMAKE_PREFIX_PATH="$1" >/dev/null
  cmake --build "$work/consumer-cmake" >/dev/null
  JOTRA_LOG_FILE="$work/log" "$work/consumer-cmake/consumer" "$work/made/a"
  rm -rf "$work/consumer-cmake" "$work/made"
}

# Fails when a file or directory that the packages held ($1, the saved
# output of dpkg -L) is still there and no other package owns it.
check_purged() {
  local path
  while read -r path; do
    [ "$path" != /. ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    dpkg -S "$path" >/dev/null 2>&1 || fail "left after purge: $path"
  done <"$1"
  local cached
  cached=$(ldconfig -p | grep libjotra || true)
  [ -z "$cached" ] || fail "left in the linker cache: $cached"
}

echo "== cmake --install into a temporary prefix"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
start_sim "$build/tools/station-sim/orvim-station-sim"
check_get_info "$prefix/bin/orvim-cli"
check_archive "$prefix/bin/orvim-archive"
stop_sim
check_shipped "$prefix" "$prefix/etc" \
  "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
check_find_package "$prefix"

echo "== Debian packages"
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [ "${status:1:1}" != i ] || fail "$package is installed already; purge it first"
done
mkdir -p "$work/deb/src"
tree=$(git -C "$root" stash create)
git -C "$root" archive "${tree:-HEAD}" | tar -x -C "$work/deb/src"
(cd "$work/deb/src" && dpkg-buildpackage -us -uc -b >"$work/deb/build.log" 2>&1) ||
  { tail -n 40 "$work/deb/build.log"; fail "dpkg-buildpackage failed"; }
debs=()
for package in "${packages[@]}"; do
  debs+=("$work/deb/${package}_"*.deb)
  dpkg-deb --info "${debs[-1]}" | grep -E '^ (Package|Version|Depends):'
done
lintian --fail-on error,warning "${debs[@]}" || fail "lintian"
installed=yes
"${sudo[@]}" apt-get install -y -qq "${debs[@]}" >/dev/null
runpath=$(readelf -d /usr/bin/orvim-cli /usr/bin/orvim-archive \
  /usr/bin/orvim-station-sim /usr/libexec/orvim/orvim-archive-station |
  grep -E 'RUNPATH|RPATH' || true)
[ -z "$runpath" ] || fail "installed programs carry a search path: $runpath"
start_sim /usr/bin/orvim-station-sim
check_get_info /usr/bin/orvim-cli
check_archive /usr/bin/orvim-archive
stop_sim
check_units
check_shipped /usr /etc "$(dpkg-query -W -f='${Version}' orvim-cli)"
[ -d /etc/orvim-archive ] || fail "/etc/orvim-archive/ not made"
conffiles=$(dpkg-query -W -f='${Conffiles}\n' orvim-cli)
grep -q '^ /etc/logrotate.d/orvim-archive ' <<<"$conffiles" ||
  fail "/etc/logrotate.d/orvim-archive is not a conffile: $conffiles"
for page in orvim-cli orvim-archive orvim-station-sim; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l \
    "/usr/share/man/man1/$page.1"* 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
  [ -f "/usr/share/bash-completion/completions/$page" ]
done
for scenario in example generated crowded; do
  [ -f "/usr/share/orvim-cli/scenarios/$scenario.json" ] ||
    fail "scenario $scenario.json not installed"
done
check_find_package /usr
g++ -std=c++17 -o "$work/consumer-pc" "$consumer/consumer.cc" \
  $(pkg-config --cflags --libs orvim-support)
JOTRA_LOG_FILE="$work/log" "$work/consumer-pc" "$work/made/b"
dpkg -L "${packages[@]}" >"$work/files"
"${sudo[@]}" apt-get purge -y -qq "${packages[@]}" >/dev/null
installed=
check_purged "$work/files"
echo "check-install: 2 passed, 0 failed"
