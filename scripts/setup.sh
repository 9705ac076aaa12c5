#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt that are not installed
# yet. Quick and silent when everything is present. A package that an
# installed one provides counts as present: NodeSource's nodejs provides npm,
# and conflicts with Debian's own npm package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' |
  awk -F'|' '$1 ~ /^ii/ {print $2}' | tr ',' '\n' |
  sed 's/([^)]*)//; s/[[:space:]]//g')

missing=()
while read -r package; do
  case "$package" in ''|'#'*) continue ;; esac
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] ||
    grep -qxF "$package" <<<"$provided" || missing+=("$package")
done <"$here/packages.txt"

if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" >/dev/null
fi
