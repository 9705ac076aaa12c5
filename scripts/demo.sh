#!/usr/bin/env bash
# Sets up, builds and runs orvim-cli, showing its outcome.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build"

log=$build/demo/orvim-cli.log
mkdir -p "$build/demo"
echo "$ orvim-cli get-info"
status=0
JOTRA_LOG_FILE=$log "$build/src/orvim-cli" get-info || status=$?
echo "exit status: $status"
echo "log: $log"
