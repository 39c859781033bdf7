#!/usr/bin/env bash
# The program on Wayland: a copy of it, started from its own folder with Qt's Wayland
# platform under weston's headless compositor, gets its main window mapped and drawn. The
# compositor itself tells: its scene graph (weston-debug) must hold a top-level view of the
# program's process, titled "Marrowgate ...", placed on the output (a shell maps a view
# only once a buffer is committed), and a screenshot of the output must show that area
# changed from the empty desktop.
# Skipped (exit 77) where weston or Qt's Wayland plugin is missing.
# Usage: wayland-smoke.sh PROGRAM QT_PLUGIN_DIR
set -euo pipefail

program=$1
plugins=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

command -v weston >/dev/null || skip "weston is missing"
command -v weston-debug >/dev/null || skip "weston-debug (package weston) is missing"
[ -e "$plugins/platforms/libqwayland-generic.so" ] \
  || skip "Qt's Wayland platform plugin (package qt6-wayland) is not in $plugins/platforms"

tmp=$(mktemp -d)
weston_pid=
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; wait "$program_pid" 2>/dev/null || true; fi
  if [ -n "$weston_pid" ]; then kill "$weston_pid" 2>/dev/null || true; wait "$weston_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# The compositor, in a runtime folder of its own; --debug lets weston-debug read its scene.
compositor_runtime=$tmp/weston-runtime
mkdir -m 700 "$compositor_runtime"
socket=mrgt-smoke
env -u WAYLAND_DISPLAY -u DISPLAY XDG_RUNTIME_DIR="$compositor_runtime" \
  weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
    --socket="$socket" --idle-time=0 --debug \
  >"$tmp/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
  [ -S "$compositor_runtime/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || { cat "$tmp/weston.log" >&2; fail "weston ended at start"; }
  sleep 0.1
done
[ -S "$compositor_runtime/$socket" ] || { cat "$tmp/weston.log" >&2; fail "weston made no socket"; }

# A client of the compositor's: weston-debug, weston-screenshooter.
compositor_client() {
  env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$compositor_runtime" WAYLAND_DISPLAY="$socket" timeout 10 "$@"
}
scene() { compositor_client weston-debug scene-graph 2>/dev/null || true; }
# A screenshot of the output into the file named.
screenshot() {
  mkdir "$tmp/shot"
  (cd "$tmp/shot" && compositor_client weston-screenshooter) >/dev/null 2>&1 \
    && mv "$tmp"/shot/*.png "$1" || fail "weston-screenshooter took no screenshot"
  rmdir "$tmp/shot"
}
# The desktop before the program starts (the shell's background drawn first).
for _ in $(seq 100); do
  grep -q 'background for output' <<<"$(scene)" && break
  sleep 0.1
done
screenshot "$tmp/before.png"

# The program, copied into a folder of its own with its own runtime folder (its instance
# mark) and data folder; reaching the compositor by the socket's full path.
folder=$tmp/program
mkdir -p "$folder/run" "$folder/data"
chmod 700 "$folder/run"
cp "$program" "$folder/MRGT"
(cd "$folder" && exec env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$compositor_runtime/$socket" \
  XDG_RUNTIME_DIR="$folder/run" XDG_DATA_HOME="$folder/data" ./MRGT) >"$tmp/program.log" 2>&1 &
program_pid=$!

# The view of the program's top-level window, from its heading to the next blank line.
program_view() {
  awk -v pid="$program_pid" '
    /^\t*View [0-9]+ \(/ { inside = index($0, "role xdg_toplevel, PID " pid ",") > 0 \
                                     && index($0, "top-level window '\''Marrowgate ") > 0 }
    /^$/ { inside = 0 }
    inside' <<<"$1"
}
mapped=
for _ in $(seq 300); do
  kill -0 "$program_pid" 2>/dev/null || { cat "$tmp/program.log" >&2; fail "the program ended without showing its window"; }
  graph=$(scene)
  view=$(program_view "$graph")
  if [ -n "$view" ] && grep -qE 'outputs: [0-9]' <<<"$view"; then
    mapped=yes
    break
  fi
  sleep 0.2
done
if [ -z "$mapped" ]; then
  echo "--- weston's scene graph" >&2; echo "${graph:-}" >&2
  echo "--- the program's output" >&2; cat "$tmp/program.log" >&2
  fail "no mapped top-level window of the program (PID $program_pid) in weston's scene graph"
fi

# Drawn: most of the window's area, clipped to the output, differs from the empty desktop.
# The first frame may follow the mapping by a moment.
read -r x1 y1 x2 y2 < <(sed -nE 's/^\t*position: \((-?[0-9]+), (-?[0-9]+)\) -> \((-?[0-9]+), (-?[0-9]+)\).*/\1 \2 \3 \4/p' <<<"$view" | head -n 1)
x1=$((x1 < 0 ? 0 : x1)); y1=$((y1 < 0 ? 0 : y1)); x2=$((x2 > 1280 ? 1280 : x2)); y2=$((y2 > 1024 ? 1024 : y2))
area=$(( (x2 - x1) * (y2 - y1) ))
[ "$area" -gt 10000 ] || fail "the window's area on the output is $area pixels: $view"
changed=0
for _ in $(seq 20); do
  screenshot "$tmp/after.png"
  crop="$((x2 - x1))x$((y2 - y1))+$x1+$y1"
  convert "$tmp/before.png" -crop "$crop" +repage "$tmp/before-window.png"
  convert "$tmp/after.png" -crop "$crop" +repage "$tmp/after-window.png"
  # The number of pixels that differ (compare exits 1 when some do).
  changed=$(compare -metric AE -fuzz 3% "$tmp/before-window.png" "$tmp/after-window.png" null: 2>&1 || true)
  [[ $changed =~ ^[0-9]+$ ]] || fail "compare failed: $changed"
  [ "$changed" -gt $((area / 2)) ] && break
  sleep 0.5
done
[ "$changed" -gt $((area / 2)) ] \
  || fail "the window is mapped but only $changed of its $area pixels differ from the empty desktop"

echo "mapped and drawn on Wayland ($changed of $area pixels changed):"
echo "$view"
