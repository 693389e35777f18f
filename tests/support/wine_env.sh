#!/usr/bin/env bash
# Runs a command with Wine set up in a fresh temporary prefix, quiet, and
# takes the prefix down afterwards.  TMPDIR points into the same scratch
# folder, so that the wineserver's socket folder and every temporary file
# of the command go with it.
#
# While the command runs, one idle Windows process stays in the prefix.
# Without it, each time the last program of a test ends the wineserver
# waits two seconds, then ends Wine's own services (rpcss, the desktop's
# explorer.exe, ...) and itself: a program started in that moment, as the
# next test starts one, finds them going away ("ShellExecuteEx failed:
# Internal error" from `start`), and on a loaded machine that moment comes
# often.  With a program always there, the wineserver and the services stay
# up from the first test to the last.
#
# Everything here, the command and each Wine process it starts, runs
# without address space randomization (setarch -R, a setting that every
# child inherits).  Wine maps the Windows shared user data at the fixed
# address 0x7ffe0000, just above its loader (at 0x7d000000), while the
# system starts a program's heap at a random place up to 1 GiB past the
# program's end: now and then the heap is already there, and Wine ends
# with status 1 before the Windows program runs ("failed to map the shared
# user data", silent under WINEDEBUG=-all), which a test sees as a program
# that wrote nothing.  Unrandomized, the heap starts right after the
# loader, far below that address.
set -eu
if [ "${KNIT_WINE_UNRANDOMIZED:-}" != 1 ]; then
  export KNIT_WINE_UNRANDOMIZED=1
  exec setarch "$(uname -m)" -R bash "$0" "$@"
fi
wine=${KNIT_RUNNER:-wine64}
wineserver=$(dirname "$(command -v "$wine")")/wineserver
scratch=$(mktemp -d)
mkdir "$scratch/prefix" "$scratch/tmp"
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all TMPDIR=$scratch/tmp
cleanup() {
  exec 9>&- || true
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# Whether the prefix can start a program: its system folders hold their
# kernel32.dll (the 32-bit one too, where the prefix has that folder at all)
# and a command runs.  A prefix whose set-up was cut short (wineboot timed
# out, or failed on a loaded machine) makes every program fail to load
# kernel32.dll (status c0000135), which would show as a failure of the
# tests; it is set up anew instead, up to three times, and then the run
# stops here, saying why.
prefixReady() {
  local windows=$WINEPREFIX/drive_c/windows
  [ -e "$windows/system32/kernel32.dll" ] || return 1
  if compgen -G "$windows/syswow64/*.dll" >/dev/null; then [ -e "$windows/syswow64/kernel32.dll" ] || return 1; fi
  timeout -k 5 120 "$wine" cmd.exe /c exit 0 >/dev/null 2>&1
}
for attempt in 1 2 3; do
  timeout -k 5 300 "$wine" wineboot -i >/dev/null 2>&1 || true
  # The prefix is written by processes that may outlive wineboot: wait for
  # them, or the first run tells on its standard error that the prefix was
  # updated.
  timeout -k 5 120 "$wineserver" -w >/dev/null 2>&1 || true
  prefixReady && break
  if [ "$attempt" = 3 ]; then
    echo "wine_env.sh: the Wine prefix could not be set up (three tries): $wine cannot start a program" >&2
    exit 1
  fi
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir "$WINEPREFIX"
done
# The idle program: cmd waiting for a line on a pipe whose writing end this
# script holds, so that it ends with the script, however that ends.
mkfifo "$scratch/hold"
"$wine" cmd.exe /c "set /p line=" <"$scratch/hold" >/dev/null 2>&1 &
exec 9>"$scratch/hold"
"$@" 9>&-
