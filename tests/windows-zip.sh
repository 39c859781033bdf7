#!/usr/bin/env bash
# The zip as a user gets it: unpacked into a Wine prefix, its programs run under Wine with
# nothing on the DLL search path but their own folder (a DLL missing from the zip fails
# here), MRGT.exe on a private X server with a folder to clean, the confirmation and the
# closing box answered with the keyboard. Once to the Recycle Bin (the $R/$I pair appears in
# the drive's $Recycle.Bin, settings.ini and the log appear beside the program, settings.ini
# with CR LF line ends), once for good. The English module waits in English\, so the
# program starts in Japanese, and the read-me says how to move it.
#   windows-zip.sh BUILD_FOLDER ZIP
set -euo pipefail
build=$(cd "$1" && pwd)
zip=$2
root=$(cd "$(dirname "$0")/.." && pwd)
: "${MRGT_WINE_PREFIX:=$build/wine}"
: "${MRGT_WINDOWS_QT:?MRGT_WINDOWS_QT names the Qt for Windows}"
[ -n "${DISPLAY_FOR_TEST:-}" ] || exec env DISPLAY_FOR_TEST=1 "$root/tests/with-xvfb.sh" "$0" "$@"
test_name=windows-zip
export MRGT_WINE_PREFIX MRGT_WINDOWS_QT
. "$root/tests/windows-package.sh"
[ -f "$MRGT_WINE_PREFIX/system.reg" ] || wineboot --init >/dev/null 2>&1
drive=$MRGT_WINE_PREFIX/drive_c
work=$drive/mrgt-zip-test
rm -rf "$work" && mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$zip")
program=$(ls -d "$work"/Marrowgate-*-win64)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# No DLL is found in the current folder either.
cd "$work"

[ -f "$program/marrowgate-cli.exe" ] || fail "marrowgate-cli.exe is not in the zip"
[ ! -e "$program/MRGT.ENU" ] || fail "the English module lies beside the program: everyone would get English"
[ -f "$program/English/MRGT.ENU" ] || fail "the English module is not in English\\"
iconv -f UTF-8 -t UTF-8 "$program/ReadMe.txt" | grep -qF 'move English\MRGT.ENU into the folder of MRGT.exe' \
    || fail "ReadMe.txt does not say how to switch to English"
crlf_only "$program/ReadMe.txt" || fail "ReadMe.txt has lines without CR LF"

# Each program's resources, as windres reads them back: the icon, the manifest and the version.
project_version=$(basename "$program" | sed 's/^Marrowgate-\(.*\)-win64$/\1/')
for exe in MRGT marrowgate-cli; do
    resources=$(x86_64-w64-mingw32-windres -i "$program/$exe.exe" -O rc 2>&1) || fail "windres cannot read $exe.exe: $resources"
    grep -q '^1 14 /\* RT_GROUP_ICON' <<<"$resources" || fail "$exe.exe has no icon"
    grep -q '^1 24' <<<"$resources" || fail "$exe.exe has no manifest"
    for value in "\"ProductName\", \"Marrowgate\"" "\"ProductVersion\", \"$project_version\"" \
                 "\"OriginalFilename\", \"$exe.exe\"" '"FileDescription", "Marrowgate'; do
        grep -qF "VALUE $value" <<<"$resources" || fail "$exe.exe's version resource lacks $value"
    done
done

version=$(MRGT_WINE_OWN_DLLS_ONLY=1 "$root/scripts/wine-run.sh" "$program/marrowgate-cli.exe" --version 2>&1 | tr -d '\r') \
    || fail "marrowgate-cli.exe does not run from the zip: $version"
case $version in *[0-9].[0-9]*) ;; *) fail "marrowgate-cli.exe --version says '$version'" ;; esac

sample_folder "$work/to-trash"
sample_folder "$work/for-good"

start_window "$root/scripts/wine-run.sh" "$program/MRGT.exe" "$(dos "$work/to-trash")"
answer "$work/to-trash" Return
cleaned "$work/to-trash"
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
crlf_only "$program/settings.ini" || fail "settings.ini beside the program is missing or has lines without CR LF"

# Deleting for good, the confirmation's default button is Cancel: Shift+Tab goes to OK.
printf '[Settings]\r\nUseRecycleBin=0\r\n' > "$program/settings.ini"
start_window "$root/scripts/wine-run.sh" "$program/MRGT.exe" "$(dos "$work/for-good")"
answer "$work/for-good" 'shift+Tab Return'
cleaned "$work/for-good"
echo "windows-zip: the zip's programs run from their own folder; MRGT cleans a folder to the Recycle Bin and for good"
