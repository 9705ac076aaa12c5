#!/usr/bin/env bash
# Builds the fuzz targets with clang in a build directory of their own and
# runs each for a bounded time, starting from the seed corpus in
# fuzz/corpus/<target>/ (never written to: new inputs go to a scratch copy).
# Usage: scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-20}

"$root/scripts/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DORVIM_FUZZ=ON \
  -DORVIM_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

failed=0
for seeds in "$root"/fuzz/corpus/*/; do
  name=$(basename "$seeds")
  work=$build/fuzz/$name.corpus
  log=$build/fuzz/$name.log
  mkdir -p "$work"
  if (cd "$build/fuzz" && "./$name" -max_total_time="$seconds" \
      -artifact_prefix="$build/fuzz/$name-" "$work" "$seeds") >"$log" 2>&1
  then
    echo "fuzz $name: ok ($(grep -o 'Done [0-9]* runs' "$log" | tail -1))"
  else
    echo "fuzz $name: FAILED, log $log"
    tail -n 30 "$log"
    failed=1
  fi
done
exit "$failed"
