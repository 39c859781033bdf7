#!/usr/bin/env bash
# The zip as a user gets it: unpacked into a Wine prefix, its MRGT.exe started under Wine on
# a private X server with a folder to clean, the confirmation and the closing box answered
# with the keyboard. Once to the Recycle Bin (the $R/$I pair appears in the drive's
# $Recycle.Bin), once for good (settings.ini beside the program says so).
#   windows-zip.sh BUILD_FOLDER ZIP
set -euo pipefail
build=$(cd "$1" && pwd)
zip=$2
root=$(cd "$(dirname "$0")/.." && pwd)
: "${MRGT_WINE_PREFIX:=$build/wine}"
: "${MRGT_WINDOWS_QT:?MRGT_WINDOWS_QT names the Qt for Windows}"
export MRGT_WINE_PREFIX MRGT_WINDOWS_QT root
[ -f "$MRGT_WINE_PREFIX/system.reg" ] || WINEPREFIX=$MRGT_WINE_PREFIX WINEDEBUG=-all wineboot --init >/dev/null 2>&1
drive=$MRGT_WINE_PREFIX/drive_c
work=$drive/mrgt-zip-test
rm -rf "$work" && mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$zip")
program=$(ls -d "$work"/Marrowgate-*-win64)
trap 'WINEPREFIX=$MRGT_WINE_PREFIX wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# clean FOLDER KEYS: runs the program on FOLDER, answers the confirmation with KEYS.
clean() {
    local folder=$1 keys=$2
    local dos="C:\\mrgt-zip-test\\$(basename "$folder")"
    "$root/scripts/wine-start-window.sh" Marrowgate "$program/MRGT.exe" "$dos" >/dev/null || echo "windows-zip: no window" >&2
    for _ in $(seq 1 60); do
        [ -e "$folder/notes.txt" ] || break
        # The confirmation takes the keyboard's focus when it opens; the closing box after it.
        xdotool key --clearmodifiers $keys 2>/dev/null || true
        sleep 1
    done
    WINEPREFIX="$MRGT_WINE_PREFIX" wineserver -k
    wait 2>/dev/null || true
}
export -f clean
export program

fail() { echo "windows-zip: $*" >&2; exit 1; }

mkdir -p "$work/to-trash" "$work/for-good"
for folder in "$work/to-trash" "$work/for-good"; do
    printf 'notes' > "$folder/notes.txt"
    printf 'picture' > "$folder/photo.jpg"
done
"$root/tests/with-xvfb.sh" bash -c "clean '$work/to-trash' Return"
[ ! -e "$work/to-trash/notes.txt" ] || fail "the file to clean is still there after the run to the Recycle Bin"
[ -e "$work/to-trash/photo.jpg" ] || fail "the kept file is gone"
record=
for info in "$drive"/'$Recycle.Bin'/S-1-*/'$I'*.txt; do
    # The record's path: UTF-16LE from byte 28 on.
    if tail -c +29 "$info" | iconv -f UTF-16LE -t UTF-8 | tr -d '\0' | grep -qF 'C:\mrgt-zip-test\to-trash\notes.txt'; then
        record=$info
    fi
done
[ -n "$record" ] || fail "no \$I record names the file in the Recycle Bin"
recycled=$(dirname "$record")/\$R$(basename "$record" | cut -c3-)
[ "$(cat "$recycled")" = notes ] || fail "the \$R file does not hold the file"
grep -q 'notes.txt' "$program/mrgt_log.txt" || fail "the log beside the program does not name the file"

printf '[Settings]\r\nUseRecycleBin=0\r\n' > "$program/settings.ini"
# Deleting for good, the confirmation's default button is Cancel: Shift+Tab goes to OK.
"$root/tests/with-xvfb.sh" bash -c "clean '$work/for-good' 'shift+Tab Return'"
[ ! -e "$work/for-good/notes.txt" ] || fail "the file to delete is still there after the run for good"
[ -e "$work/for-good/photo.jpg" ] || fail "the kept file is gone"
echo "windows-zip: the zip cleans a folder to the Recycle Bin and for good"
