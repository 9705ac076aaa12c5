#!/usr/bin/env bash
# Configures and builds the project incrementally: everything, or only the
# targets named with --target and what they need. The other arguments go to
# the configuration.
# Usage: scripts/build.sh [build-dir [cmake-arguments...] [--target NAME]...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true

configure=() targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --target)
      targets+=(--target "${2:?--target needs a target name}")
      shift 2
      ;;
    *)
      configure+=("$1")
      shift
      ;;
  esac
done

cmake -S "$root" -B "$build" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
