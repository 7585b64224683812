#!/usr/bin/env bash
# Runs scripts/install-deps as on a fresh machine: stand-in dpkg-query, apt-get and sudo on the PATH
# record what would be installed, and the desktop programs the game runs must be among it.
set -euo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/install-deps"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
# Nothing is installed.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho "$@" >>"%s/apt.log"\n' "$work" >"$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
PATH="$work/bin:$PATH" "$script" >"$work/out.log"
install_line="$(grep ' install ' "$work/apt.log")"
for wanted in zenity xvfb xdotool; do
  if ! grep -qw -- "$wanted" <<<"$install_line"; then
    echo "install-deps on a fresh machine does not install $wanted: $install_line" >&2
    exit 1
  fi
done
# With everything present nothing is run.
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
rm "$work/apt.log"
PATH="$work/bin:$PATH" "$script"
if [ -e "$work/apt.log" ]; then
  echo "install-deps ran apt-get with every package present" >&2
  exit 1
fi
