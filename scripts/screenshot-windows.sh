#!/usr/bin/env bash
# A picture of the Windows program's window, run from its portable folder under Wine on a
# private X server: BUILD/screenshot-windows.png (with the English module beside it, as
# the zip ships it).
set -euo pipefail
build=$(cd "${1:-build-windows}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
portable=$(ls -d "$build"/Marrowgate-*-win64 | head -n 1)
: "${MRGT_WINE_PREFIX:=$build/wine}"
export MRGT_WINE_PREFIX

shoot() { # shoot PORTABLE OUTPUT
    local portable=$1 output=$2
    "$root/scripts/wine-run.sh" "$portable/MRGT.exe" &
    local pid=$!
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name Marrowgate | head -n 1)
    sleep 2 # let it paint
    import -window "$window" "$output"
    xdotool windowclose "$window" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "wrote $output"
}
export -f shoot
export root
"$root/tests/with-xvfb.sh" bash -c "shoot '$portable' '$build/screenshot-windows.png'"
