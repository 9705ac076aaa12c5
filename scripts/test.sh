#!/usr/bin/env bash
# Sets up, builds and runs every test.
# Usage: scripts/test.sh [build-dir [extra cmake arguments...]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true

"$root/scripts/setup.sh"

# The report's browser tests run in node with packages of their own, pinned
# by their lock file; installed again only when the lock is newer than the
# last install (npm writes node_modules/.package-lock.json last). Never a
# browser: they drive Debian's chromium.
browser=$root/tests/report/browser
installed=$browser/node_modules/.package-lock.json
if [ "$browser/package-lock.json" -nt "$installed" ]; then
  (cd "$browser" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund \
    --loglevel=error >/dev/null)
fi

"$root/scripts/build.sh" "$build" "$@"
cd "$build"
ctest -j "$(nproc)" --output-on-failure --timeout 300
