#!/usr/bin/env bash
# Checks a Prometheus rules file with promtool: that it is one, and that it
# alerts as the unit test <tests> expects (its rule_files names the rules
# file by its base name).
#
# Usage: check_alert_rules.sh <rules> <tests>
# Ends with 77 (skipped) when promtool is not installed.
set -euo pipefail
rules=$(realpath "$1") tests=$(realpath "$2")
if ! command -v promtool >/dev/null; then
  echo "check_alert_rules: promtool is not installed (Debian: prometheus)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$rules" "$tests" "$work/"
cd "$work"
promtool check rules "$(basename "$rules")"
promtool test rules "$(basename "$tests")"
