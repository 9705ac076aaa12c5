#!/usr/bin/env bash
# Checks the manual pages' footers: each source in $2 names the project
# without a version and holds no placeholder, so that man -l shows it as it
# is; its built page in $3 is the same text with the version $1 in the
# footer, "orvim-cli <version>".
set -euo pipefail
version=$1
sources=$2
built=$3
status=0
for source in "$sources"/*.1; do
  page=$(basename "$source")
  if grep -n '@[A-Z_]*@' "$source"; then
    echo "$page: a placeholder in the source"
    status=1
  fi
  footer=$(MANWIDTH=80 man -l "$source" 2>/dev/null | tail -n 1)
  if ! [[ "$footer" =~ ^orvim-cli\ {2,}[A-Z] ]]; then
    echo "$page: footer of the source: $footer"
    status=1
  fi
  footer=$(MANWIDTH=80 man -l "$built/$page" 2>/dev/null | tail -n 1)
  case "$footer" in
    "orvim-cli $version "*) ;;
    *) echo "$page: footer of the built page: $footer"; status=1 ;;
  esac
  if ! diff <(sed "1s/\"orvim-cli\"/\"orvim-cli $version\"/" "$source") \
    "$built/$page" >/dev/null; then
    echo "$page: the built page differs from its source beyond the version"
    status=1
  fi
done
exit "$status"
