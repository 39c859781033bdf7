#!/usr/bin/env bash
# marrowgate-cli needs QtCore alone: the libraries it loads (ldd) include none of Qt's Gui,
# Widgets, Network or DBus modules, nor a library of the display (X11, Wayland, OpenGL,
# fonts), and it starts and answers with no display and no desktop configuration at all.
# Usage: cli-libraries.sh MARROWGATE_CLI
set -euo pipefail

cli=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

libraries=$(ldd "$cli" | awk '{ print $1 }')
grep -q '^libQt6Core\.so' <<<"$libraries" || fail "ldd lists no libQt6Core: $libraries"
unwanted=$(grep -E '^lib(Qt6(Gui|Widgets|Network|DBus|OpenGL)|X11|xcb|wayland|GL|EGL|OpenGL|GLX|fontconfig|freetype|dbus-1|xkbcommon)[.-]' \
  <<<"$libraries" || true)
[ -z "$unwanted" ] || fail "marrowgate-cli loads libraries it has no use for:
$unwanted"
! ldd "$cli" | grep -q 'not found' || fail "a library is missing: $(ldd "$cli" | grep 'not found')"

# No display, no runtime folder, no desktop settings: the tool still starts.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
version=$(env -i HOME="$home" PATH=/usr/bin:/bin "$cli" --version 2>&1) || fail "--version failed: $version"
grep -q '[0-9]\.[0-9]' <<<"$version" || fail "--version says \"$version\""
mkdir -p "$home/work/sub" && : >"$home/work/sub/a.txt" && : >"$home/work/b.jpg"
env -i HOME="$home" PATH=/usr/bin:/bin "$cli" -n -k jpg "$home/work" >"$home/out.txt" 2>&1 \
  || fail "a dry run without a display failed: $(cat "$home/out.txt")"
[ -f "$home/work/sub/a.txt" ] || fail "the dry run removed a file"
echo "marrowgate-cli loads: $(tr '\n' ' ' <<<"$libraries")"
