#!/usr/bin/env bash
# Takes a screenshot of the window that the Windows program shows on a
# failure, as doc/failure-window.png: the program is started under Wine on
# a virtual X display, in an empty folder, so that it stops at its first
# source.  Wine's own desktop mode draws the window with its title bar.
#
#   tools/screenshot-failure-window.sh [PROGRAM.exe [OUTPUT.png]]
#
# Needs Wine, Xvfb, xdotool and ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/windows/knitsources.exe}")
output=$(realpath -m "${2:-$here/doc/failure-window.png}")
wine=${KNIT_RUNNER:-$(command -v wine64 || echo /usr/lib/wine/wine64)}

if [ -z "${KNIT_ON_DISPLAY:-}" ]; then
  # Once more, on a display and in a Wine prefix of its own.
  KNIT_ON_DISPLAY=1 KNIT_RUNNER=$wine exec "$here/tests/release/on_display.sh" \
    "$here/tests/support/wine_env.sh" "$0" "$program" "$output"
fi

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$program" "$folder/knitsources.exe"
cd "$folder"
timeout -k 5 120 "$wine" explorer /desktop=knitsources,680x330 \
  start /wait /unix "$folder/knitsources.exe" >/dev/null 2>&1 &
for _ in $(seq 600); do
  xdotool search --name '^press any key to exit$' >/dev/null 2>&1 && break
  sleep 0.1
done
window=$(xdotool search --name '^press any key to exit$' | head -n 1)
desktop=$(xdotool search --name '^knitsources - Wine desktop$' | head -n 1)
sleep 1  # the console has drawn its text
eval "$(xdotool getwindowgeometry --shell "$window")"
mkdir -p "$(dirname "$output")"
# Only the console window, in a few colours, to keep the file small.
import -window "$desktop" -crop "${WIDTH}x${HEIGHT}+0+0" +repage -colors 8 -strip "png8:$output"
echo "wrote $output"
