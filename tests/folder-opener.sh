#!/usr/bin/env bash
# Installing the program never makes it the opener of folders. On a desktop without a file
# manager, any application entry that lists the folder type becomes the default for it, so
# `gio open DIR` or `xdg-open DIR` would start a cleanup. The install tree is the only
# data folder seen, its desktop database updated as the package's trigger does; a probe
# entry that does list the folder type shows that the check sees such an opener.
# Usage: folder-opener.sh BUILD_DIR
set -euo pipefail

build=$1

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# No blank in this prefix: xdg-mime splits XDG_DATA_DIRS at blanks.
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log" >&2; fail "cmake --install into $prefix failed"; }
applications=$prefix/share/applications
[ -f "$applications/marrowgate.desktop" ] || fail "no application entry in $applications"

mkdir "$tmp/config" "$tmp/config-dirs" "$tmp/data-home"
# A desktop without a file manager, and without a desktop environment xdg-mime would ask.
run() {
  env -u XDG_CURRENT_DESKTOP -u XDG_SESSION_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION \
      -u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID \
      LC_ALL=C.UTF-8 XDG_DATA_DIRS="$prefix/share" XDG_DATA_HOME="$tmp/data-home" \
      XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/config-dirs" "$@"
}
defaults() {
  update-desktop-database "$applications"
  echo "xdg-mime: $(run xdg-mime query default inode/directory)"
  echo "gio: $(run gio mime inode/directory 2>&1)"
}

found=$(defaults)
if grep -q marrowgate "$applications/mimeinfo.cache" || grep -q marrowgate <<<"$found"; then
  fail "the installed program is offered as an opener of folders:
$found
$(cat "$applications/mimeinfo.cache")"
fi

# The probe: the same check sees an entry that lists the folder type as their default.
cat >"$applications/probe-folder-opener.desktop" <<'EOF'
[Desktop Entry]
Type=Application
Name=Probe
Exec=true %F
MimeType=inode/directory;
EOF
found=$(defaults)
grep -qx 'xdg-mime: probe-folder-opener.desktop' <<<"$found" \
  || fail "xdg-mime does not see an entry that lists inode/directory, so its answer proves nothing:
$found"
grep -q 'Default application for “inode/directory”: probe-folder-opener.desktop' <<<"$found" \
  || fail "gio does not see an entry that lists inode/directory, so its answer proves nothing:
$found"

echo "no opener of folders after installing; the probe entry is seen as one"
