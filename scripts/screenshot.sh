#!/usr/bin/env bash
# Pictures of the real program on a private X server, in BUILD:
#   screenshot.png               the window (built-in Japanese)
#   screenshot-en.png            the window with the English module next to the program
#   screenshot-confirmation.png  the confirmation of a photo folder, with its warning about
#                                the RAW files, sidecars and videos that would go
#   screenshot-scale2.png        the window at scale 2 on a 1600x1000 screen
#   screenshot-phone.png         the confirmation of a phone's and a camera's folders and of a
#                                folder of documents: the HEIC photos and .aae edits named,
#                                and the documents' folder said to go itself
#   screenshot-phone-1366x768-scale2.png  the same at scale 2 on a 1366x768 screen
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() { # shoot FOLDER OUTPUT TITLE [ARGUMENT...]: the program's window named TITLE
    local folder=$1 output=$2 title=$3
    shift 3
    mkdir -p "$folder/run" && chmod 700 "$folder/run"
    XDG_RUNTIME_DIR="$folder/run" XDG_DATA_HOME="$folder/data" "$folder/MRGT" "$@" &
    local pid=$!
    local window="" id
    for _ in $(seq 1 100); do # the window whose whole title is TITLE (non-ASCII included)
      for id in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do
        case "$(xdotool getwindowname "$id" 2>/dev/null)" in "$title"*) window=$id ;; esac
      done
      [ -n "$window" ] && break
      sleep 0.2
    done
    [ -n "$window" ] || { echo "no window \"$title\" of $folder/MRGT" >&2; kill "$pid"; return 1; }
    sleep 1 # let it paint
    import -window "$window" "$output"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "wrote $output"
}

# A photo folder: what a keep list of "jpg,png,webp" keeps, and what it would not.
photos=$work/photos/2026-05-03
mkdir -p "$photos"
for i in $(seq 1 12); do
  : >"$photos/IMG_$i.jpg"; : >"$photos/IMG_$i.CR2"; : >"$photos/IMG_$i.xmp"
done
for i in 1 2 3; do : >"$photos/DSC_$i.NEF"; : >"$photos/shot_$i.png"; done
: >"$photos/clip.mp4"; : >"$photos/catalog.lrcat"; : >"$photos/Thumbs.db"

# A phone's folder (HEIC photos, their .aae edits, JPEGs, a video), a camera's (RAW and
# sidecars) and a folder of documents only, which ends up empty and goes itself.
phone=$work/phone
mkdir -p "$phone/iPhone" "$phone/Camera" "$phone/Docs"
for i in $(seq 1 20); do : >"$phone/iPhone/IMG_$((1000 + i)).HEIC"; done
for i in 1 2 3 4 5; do : >"$phone/iPhone/IMG_E$((1000 + i)).AAE"; : >"$phone/iPhone/IMG_$((2000 + i)).JPG"; done
: >"$phone/iPhone/IMG_3001.MOV"
for i in $(seq 1 8); do : >"$phone/Camera/DSC_$i.NEF"; : >"$phone/Camera/DSC_$i.xmp"; : >"$phone/Camera/DSC_$i.jpg"; done
: >"$phone/Docs/invoice.pdf"; : >"$phone/Docs/notes.txt"; : >"$phone/Docs/archive.zip"

for copy in ja en confirmation scale2 phone phone-small; do
  mkdir -p "$work/$copy"
  cp "$build/MRGT" "$work/$copy/MRGT"
done
cp "$build/resources/MRGT.ENU" "$work/en/MRGT.ENU"
export -f shoot
"$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/ja' '$build/screenshot.png' Marrowgate &&
  shoot '$work/en' '$build/screenshot-en.png' Marrowgate &&
  shoot '$work/confirmation' '$build/screenshot-confirmation.png' 確認 '$photos'"
XVFB_SCREEN=1600x1000x24 QT_SCALE_FACTOR=2 "$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/scale2' '$build/screenshot-scale2.png' Marrowgate"
"$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/phone' '$build/screenshot-phone.png' 確認 '$phone/iPhone' '$phone/Camera' '$phone/Docs'"
XVFB_SCREEN=1366x768x24 QT_SCALE_FACTOR=2 "$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/phone-small' '$build/screenshot-phone-1366x768-scale2.png' 確認 '$phone/iPhone' '$phone/Camera' '$phone/Docs'"
