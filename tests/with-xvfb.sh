#!/usr/bin/env bash
# Runs a command on a private Xvfb server (the display number is chosen by Xvfb itself,
# so tests can run side by side) and stops the server afterwards. XVFB_SCREEN sets the
# screen (WIDTHxHEIGHTxDEPTH, 1280x1024x24 unless given).
set -euo pipefail
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 20 display <"$fifo"
export DISPLAY=":$display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
"$@"
