#!/usr/bin/env bash
# Starts a Windows program under Wine on $DISPLAY and prints the id of its window (named
# NAME) once it shows. The first window of a new prefix on a display can fail to be made
# (CreateWindowEx fails while Wine sets up its desktop): then the prefix's processes are
# ended and the program is started again, up to three times.
#   wine-start-window.sh NAME PROGRAM [ARGUMENTS...]   (MRGT_WINE_PREFIX as for wine-run.sh)
set -euo pipefail
name=$1; shift
here=$(dirname "$0")
for attempt in 1 2 3; do
    "$here/wine-run.sh" "$@" >/dev/null 2>&1 &
    if window=$(timeout 60 xdotool search --sync --onlyvisible --name "$name" 2>/dev/null | head -n 1) && [ -n "$window" ]; then
        echo "$window"
        exit 0
    fi
    echo "wine-start-window: no window after attempt $attempt, starting again" >&2
    WINEPREFIX="$MRGT_WINE_PREFIX" wineserver -k || true
    wait || true
done
exit 1
