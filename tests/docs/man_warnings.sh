#!/usr/bin/env bash
# Renders a manual page as man(1) does and fails on any warning of groff or
# man, which it prints.
set -euo pipefail
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$1" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
