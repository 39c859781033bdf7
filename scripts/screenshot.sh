#!/usr/bin/env bash
# Pictures of the real program on a private X server, in BUILD:
#   screenshot.png               the window (built-in Japanese)
#   screenshot-en.png            the window with the English module next to the program
#   screenshot-confirmation.png  the confirmation of a photo folder, with its warning about
#                                the RAW files, sidecars and videos that would go
#   screenshot-scale2.png        the window at scale 2 on a 1600x1000 screen
#   screenshot-run.png           a run in progress: its progress text, the folder being
#                                cleaned and the stop button
#   screenshot-stop.png          the stop question, with the run held behind it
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

window_of() { # window_of PID TITLE: the id of the process's visible window named TITLE...
    local pid=$1 title=$2 id
    for _ in $(seq 1 150); do
      for id in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do
        case "$(xdotool getwindowname "$id" 2>/dev/null)" in "$title"*) echo "$id"; return 0 ;; esac
      done
      sleep 0.2
    done
    return 1
}

shoot_run() { # shoot_run FOLDER TREE RUN_OUTPUT STOP_OUTPUT: a run of TREE, then its stop question
    local folder=$1 tree=$2 run_output=$3 stop_output=$4
    mkdir -p "$folder/run" && chmod 700 "$folder/run"
    XDG_RUNTIME_DIR="$folder/run" XDG_DATA_HOME="$folder/data" "$folder/MRGT" "$tree" &
    local pid=$! confirmation main
    confirmation=$(window_of "$pid" 確認) || { echo "no confirmation" >&2; kill "$pid"; return 1; }
    xdotool windowfocus --sync "$confirmation" key Return # trash mode: Enter confirms
    main=$(window_of "$pid" Marrowgate) || { echo "no window" >&2; kill "$pid"; return 1; }
    sleep 4 # past the first seconds: the rate and the time left show
    import -window "$main" "$run_output"
    echo "wrote $run_output"
    xdotool windowfocus --sync "$main" key Escape
    window_of "$pid" 確認 >/dev/null || { echo "no stop question" >&2; kill "$pid"; return 1; }
    sleep 1
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$main")" # the window, with the box over it
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$stop_output"
    echo "wrote $stop_output"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

# A photo folder: what a keep list of "jpg,png,webp" keeps, and what it would not.
photos=$work/photos/2026-05-03
mkdir -p "$photos"
for i in $(seq 1 12); do
  : >"$photos/IMG_$i.jpg"; : >"$photos/IMG_$i.CR2"; : >"$photos/IMG_$i.xmp"
done
for i in 1 2 3; do : >"$photos/DSC_$i.NEF"; : >"$photos/shot_$i.png"; done
: >"$photos/clip.mp4"; : >"$photos/catalog.lrcat"; : >"$photos/Thumbs.db"

# A tree of 120,000 files that takes some seconds to clean.
big=$work/big/import
for d in $(seq 1 120); do
  mkdir -p "$big/$d"
  (cd "$big/$d" && seq 1 1000 | sed 's/$/.tmp/' | xargs touch)
done

# A phone's folder (HEIC photos, their .aae edits, JPEGs, a video), a camera's (RAW and
# sidecars) and a folder of documents only, which ends up empty and goes itself.
phone=$work/phone
mkdir -p "$phone/iPhone" "$phone/Camera" "$phone/Docs"
for i in $(seq 1 20); do : >"$phone/iPhone/IMG_$((1000 + i)).HEIC"; done
for i in 1 2 3 4 5; do : >"$phone/iPhone/IMG_E$((1000 + i)).AAE"; : >"$phone/iPhone/IMG_$((2000 + i)).JPG"; done
: >"$phone/iPhone/IMG_3001.MOV"
for i in $(seq 1 8); do : >"$phone/Camera/DSC_$i.NEF"; : >"$phone/Camera/DSC_$i.xmp"; : >"$phone/Camera/DSC_$i.jpg"; done
: >"$phone/Docs/invoice.pdf"; : >"$phone/Docs/notes.txt"; : >"$phone/Docs/archive.zip"

for copy in ja en confirmation scale2 phone phone-small run; do
  mkdir -p "$work/$copy"
  cp "$build/MRGT" "$work/$copy/MRGT"
done
cp "$build/resources/MRGT.ENU" "$work/en/MRGT.ENU"
export -f shoot window_of shoot_run
"$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/ja' '$build/screenshot.png' Marrowgate &&
  shoot '$work/en' '$build/screenshot-en.png' Marrowgate &&
  shoot '$work/confirmation' '$build/screenshot-confirmation.png' 確認 '$photos' &&
  shoot_run '$work/run' '$big' '$build/screenshot-run.png' '$build/screenshot-stop.png'"
XVFB_SCREEN=1600x1000x24 QT_SCALE_FACTOR=2 "$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/scale2' '$build/screenshot-scale2.png' Marrowgate"
"$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/phone' '$build/screenshot-phone.png' 確認 '$phone/iPhone' '$phone/Camera' '$phone/Docs'"
XVFB_SCREEN=1366x768x24 QT_SCALE_FACTOR=2 "$root/tests/with-xvfb.sh" bash -c "
  shoot '$work/phone-small' '$build/screenshot-phone-1366x768-scale2.png' 確認 '$phone/iPhone' '$phone/Camera' '$phone/Docs'"
