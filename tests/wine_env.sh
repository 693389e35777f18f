#!/usr/bin/env bash
# Runs a command with Wine set up in a fresh temporary prefix, quiet, and
# takes the prefix down afterwards.
set -eu
wine=${KNIT_RUNNER:-wine64}
wineserver=$(dirname "$(command -v "$wine")")/wineserver
prefix=$(mktemp -d)
export WINEPREFIX=$prefix WINEDEBUG=-all
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap cleanup EXIT
timeout -k 5 300 "$wine" wineboot -i >/dev/null 2>&1 || true
# The prefix is written by processes that may outlive wineboot: wait for
# them, or the first run tells on its standard error that the prefix was
# updated.
timeout -k 5 120 "$wineserver" -w >/dev/null 2>&1 || true
"$@"
