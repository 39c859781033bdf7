#!/usr/bin/env bash
# Pictures of the real window on a private X server: BUILD/screenshot.png (built-in
# Japanese) and BUILD/screenshot-en.png (with the English module next to the program).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() { # shoot FOLDER OUTPUT
    local folder=$1 output=$2
    mkdir -p "$folder/run" && chmod 700 "$folder/run"
    XDG_RUNTIME_DIR="$folder/run" "$folder/MRGT" &
    local pid=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name Marrowgate | head -n 1)
    sleep 1 # let it paint
    import -window "$window" "$output"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "wrote $output"
}

mkdir -p "$work/ja" "$work/en"
cp "$build/MRGT" "$work/ja/MRGT"
cp "$build/MRGT" "$work/en/MRGT"
cp "$build/resources/MRGT.ENU" "$work/en/MRGT.ENU"
export -f shoot
"$root/tests/with-xvfb.sh" bash -c "shoot '$work/ja' '$build/screenshot.png' && shoot '$work/en' '$build/screenshot-en.png'"
