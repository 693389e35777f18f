#!/usr/bin/env bash
# Runs a command with Wine set up in a fresh temporary prefix, quiet, and
# takes the prefix down afterwards.  TMPDIR points into the same scratch
# folder, so that the wineserver's socket folder and every temporary file
# of the command go with it.
set -eu
wine=${KNIT_RUNNER:-wine64}
wineserver=$(dirname "$(command -v "$wine")")/wineserver
scratch=$(mktemp -d)
mkdir "$scratch/prefix" "$scratch/tmp"
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all TMPDIR=$scratch/tmp
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
timeout -k 5 300 "$wine" wineboot -i >/dev/null 2>&1 || true
# The prefix is written by processes that may outlive wineboot: wait for
# them, or the first run tells on its standard error that the prefix was
# updated.
timeout -k 5 120 "$wineserver" -w >/dev/null 2>&1 || true
"$@"
