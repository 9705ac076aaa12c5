#!/usr/bin/env bash
# Checks the portable build (-DORVIM_PORTABLE=ON):
#  1. builds orvim-cli, orvim-archive and orvim-station-sim in a build of
#     their own and makes the tarball with CPack;
#  2. each program needs only glibc's libraries and libjotra.so.1 (its
#     NEEDED entries), no ELF file of the tarball needs a glibc newer than
#     docs/install.md states, and the tarball holds what it promises;
#  3. from a root that holds only glibc and the unpacked tarball (chroot), so
#     that no library of the distribution can be loaded, get-info and
#     load-events run against the unpacked simulator, and so does an
#     orvim-archive sync, followed by verify.
# Prints "check-portable: <p> passed, <f> failed"; exits 1 when one failed.
# Usage: scripts/check-portable.sh [build-dir]   (needs root: chroot, mount)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-portable}
# The newest glibc that the tarball may need: docs/install.md and the README
# say "runs on glibc 2.36 or later". The static libstdc++ sets it
# (arc4random, 2.36, for std::random_device); libgcc's unwinder needs 2.35
# and libjotra 2.33.
glibc_stated=2.36
work=$(mktemp -d)
sim_pid=
jail=$work/jail
cleanup() {
  [ -z "$sim_pid" ] || kill "$sim_pid" 2>/dev/null || true
  ! mountpoint -q "$jail/proc" || umount "$jail/proc"
  rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
check() {
  if "$@"; then passed=$((passed + 1)); else
    echo "check-portable: failed: $*"
    failed=$((failed + 1))
  fi
}

echo "== build and package"
cmake -S "$root" -B "$build" -G Ninja -DORVIM_PORTABLE=ON -DORVIM_TESTS=OFF \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvim-cli orvim-archive \
  orvim-station-sim
(cd "$build" && cpack >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=orvim-cli-$version-linux-$(uname -m)
tar -xzf "$build/$name.tar.gz" -C "$work"
tree=$work/$name

# The programs' NEEDED entries are all among glibc's and libjotra's.
only_glibc_needed() {
  local extra
  extra=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' |
    grep -Evx 'lib(c|m|dl|pthread|rt|resolv)\.so\.[0-9]+|ld-linux-x86-64\.so\.2|libjotra\.so\.1' || true)
  [ -z "$extra" ] || { echo "check-portable: $1 needs $extra"; return 1; }
}

# The newer of the glibc versions given ("2.34"); empty ones count for none.
newer_glibc() {
  printf '%s\n' "$@" | sort -V | tail -n 1
}

# No ELF file of the tarball, whatever it holds, needs a glibc newer than
# the stated one: the newest GLIBC_x.y among each file's version needs.
glibc_at_most_stated() {
  local file version newest= result=0
  while IFS= read -r -d '' file; do
    readelf -h "$file" >/dev/null 2>&1 || continue
    version=$(readelf -V -W "$file" | grep -o 'Name: GLIBC_[0-9][0-9.]*' |
      sed 's/^Name: GLIBC_//' || true)
    [ -n "$version" ] || continue
    version=$(newer_glibc $version)
    newest=$(newer_glibc "$version" "$newest")
    if [ "$(newer_glibc "$version" "$glibc_stated")" != "$glibc_stated" ]; then
      echo "check-portable: ${file#"$tree"/} needs glibc $version, newer" \
        "than the stated $glibc_stated"
      result=1
    fi
  done < <(find "$tree" -type f -print0)
  [ -n "$newest" ] || { echo "check-portable: no glibc version found"; return 1; }
  echo "check-portable: the tarball needs glibc $newest (stated: $glibc_stated)"
  return "$result"
}

# The tarball holds the programs, libjotra, the manual pages, the
# completions and the simulator's scenarios, and nothing for building against the support library.
holds_what_it_ships() {
  local path
  for path in bin/orvim-cli bin/orvim-archive bin/orvim-station-sim \
    libexec/orvim/orvim-archive-station lib/libjotra.so.1 share/man/man1/orvim-cli.1 \
    share/man/man1/orvim-archive.1 share/man/man1/orvim-station-sim.1 \
    share/bash-completion/completions/orvim-cli \
    share/bash-completion/completions/orvim-archive \
    share/bash-completion/completions/orvim-station-sim \
    share/orvim-cli/scenarios/example.json; do
    [ -e "$tree/$path" ] || { echo "check-portable: missing $path"; return 1; }
  done
  ! (cd "$tree" && find . -name include -o -name '*.a' -o -name cmake \
    -o -name pkgconfig -o -name libjotra.so | grep .)
}

echo "== NEEDED entries and contents"
check only_glibc_needed "$tree/bin/orvim-cli"
check only_glibc_needed "$tree/bin/orvim-station-sim"
check glibc_at_most_stated
check holds_what_it_ships

# The chroot: the unpacked tree under /opt, the glibc libraries and the
# loader that the programs load (as ldd resolves them), a place for output,
# and /proc, where the loader finds the program's own place ($ORIGIN).
mkdir -p "$jail/opt" "$jail/tmp" "$jail/proc"
mount -t proc proc "$jail/proc"
cp -a "$tree" "$jail/opt/orvim"
for path in $(ldd "$tree"/bin/* "$tree"/libexec/orvim/* | grep -o '/[^ ]*' | grep -v "^$tree/" |
  sort -u); do
  mkdir -p "$jail$(dirname "$path")"
  cp -L "$path" "$jail$path"
done

# Starts the unpacked simulator in the chroot; sets sim_pid and address.
coproc SIM { exec chroot "$jail" /opt/orvim/bin/orvim-station-sim \
  --listen 127.0.0.1:0; }
sim_pid=$SIM_PID
read -r -t 10 line <&"${SIM[0]}"
address=${line#listening on }

# Runs the unpacked program $1 in the chroot with the output root $2 and the
# arguments that follow; it must end with status 0 and write nothing to
# standard error.
run_in_jail() {
  local program=$1 root=$2
  shift 2
  env -i RPC_TARGET="$address" ROOT_DIR="$root" JOTRA_LOG_FILE=/tmp/log \
    "$(command -v chroot)" "$jail" "/opt/orvim/bin/$program" "$@" \
    2>"$work/err" || {
    echo "check-portable: $program $1: status $?"
    return 1
  }
  [ ! -s "$work/err" ] || {
    echo "check-portable: $program $1 wrote to stderr"
    return 1
  }
}

# Runs orvim-cli in the chroot.
in_jail() {
  run_in_jail orvim-cli /tmp/out/ "$@"
}

runs_get_info() {
  local out
  out=$(in_jail get-info) || return 1
  case "$out" in
    '{"stats":{"uuid":'*'"limits": {"lanes": [{"name":"PI-PL-W1"'*) ;;
    *) echo "check-portable: unexpected report: $out"; return 1 ;;
  esac
}

runs_load_events() {
  local now pictures
  now=$(date +%s)
  in_jail load-events $((now - 3600)) "$now" || return 1
  pictures=$(find "$jail/tmp/out" -name '*.jpeg' | wc -l)
  [ "$pictures" -gt 0 ] || { echo "check-portable: no pictures written"; return 1; }
}

echo "== get-info and load-events in a root without the distribution"
check runs_get_info
check runs_load_events

# orvim-archive in the chroot: a sync of the last hour exports events, and
# verify finds every event of the archive intact.
runs_archive() {
  mkdir -p "$jail/tmp/archive"
  run_in_jail orvim-archive /tmp/archive sync last=3600 >"$work/out" || return 1
  grep -q '^exported ' "$work/out" ||
    { echo "check-portable: sync exported nothing"; return 1; }
  run_in_jail orvim-archive /tmp/archive verify >"$work/out" || return 1
  grep -q '^summary: events:[1-9][0-9]* intact:[1-9][0-9]* damaged:0 incomplete:0 absent:0 norecord:0 catalog:0$' \
    "$work/out" || { echo "check-portable: verify: $(cat "$work/out")"; return 1; }
}

echo "== orvim-archive: NEEDED entries, sync and verify in the same root"
check only_glibc_needed "$tree/bin/orvim-archive"
check only_glibc_needed "$tree/libexec/orvim/orvim-archive-station"
check runs_archive
echo "check-portable: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
