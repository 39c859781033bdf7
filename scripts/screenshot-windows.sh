#!/usr/bin/env bash
# Pictures of the Windows program's window, run from its portable folder under Wine on a
# private X server: BUILD/screenshot-windows.png (built-in Japanese) and
# BUILD/screenshot-windows-en.png (with the English module beside it, as the zip ships it).
set -euo pipefail
build=$(cd "${1:-build-windows}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
portable=$(ls -d "$build"/Marrowgate-*-win64 | head -n 1)
: "${MRGT_WINE_PREFIX:=$build/wine}"
export MRGT_WINE_PREFIX root
work=$(mktemp -d -p "$build")
trap 'rm -rf "$work"' EXIT
cp -r "$portable" "$work/ja" && rm "$work/ja/MRGT.ENU"
cp -r "$portable" "$work/en"

shoot() { # shoot FOLDER OUTPUT
    local folder=$1 output=$2
    local window
    window=$("$root/scripts/wine-start-window.sh" Marrowgate "$folder/MRGT.exe")
    sleep 2 # let it paint
    import -window "$window" "$output"
    # The prefix is this build's own: ending its processes ends the program.
    WINEPREFIX="$MRGT_WINE_PREFIX" wineserver -k
    echo "wrote $output"
}
export -f shoot
"$root/tests/with-xvfb.sh" bash -c "shoot '$work/ja' '$build/screenshot-windows.png' && shoot '$work/en' '$build/screenshot-windows-en.png'"
