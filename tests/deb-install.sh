#!/usr/bin/env bash
# marrowgate-cli installed alone on a minimal Debian 12 without the desktop's libraries (a
# chroot: scripts/debian-chroot.sh): apt installs it with what it depends on, and nothing
# of the desktop comes with it; the installed tool starts there, cleans a folder to the
# trash and undoes that; purging it (with what came for it) leaves the system as it was.
# Needs root and Debian's archive (the first run also makes the chroot, about 8 minutes);
# skipped otherwise (exit 77). tests/deb-package.sh checks the declared dependencies too.
# Usage: deb-install.sh BUILD_DIR DEBIAN_VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "installing into a chroot needs root"
cpack --help | grep -qE '^ +DEB +=' || skip "CPack has no DEB generator"

tmp=$(mktemp -d)
root=$tmp/root
cleanup() {
  if mountpoint -q "$root/proc" 2>/dev/null; then umount "$root/proc" || umount -l "$root/proc"; fi
  rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$tmp/out" --config CPackConfig.cmake) >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
deb=marrowgate-cli_${version}_$(dpkg --print-architecture).deb
[ -f "$tmp/out/$deb" ] || fail "cpack made no $deb"

"$here/../scripts/debian-chroot.sh" "$root" || { [ $? -eq 77 ] && skip "no chroot could be made"; fail "making the chroot failed"; }
mount -t proc proc "$root/proc"
in_root() {
  chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
installed() { in_root dpkg-query -W -f='${Package}\n' | LC_ALL=C sort; }

in_root apt-get update -qq >"$tmp/update.log" 2>&1 || skip "Debian's archive cannot be reached: $(tail -n 2 "$tmp/update.log")"
before=$(installed)
# No desktop library there to begin with, so none can be found by chance.
! grep -qE '^libqt6|^libx11-6$|^libgl1$' <<<"$before" || fail "the chroot has desktop libraries already"

cp "$tmp/out/$deb" "$root/tmp/$deb"
in_root apt-get install -y -q --no-install-recommends "/tmp/$deb" >"$tmp/install.log" 2>&1 \
  || { tail -n 20 "$tmp/install.log" >&2; fail "apt-get could not install $deb"; }
added=$(LC_ALL=C comm -13 <(echo "$before") <(installed))
unwanted=$(grep -E '^(libqt6(gui|widgets|network|dbus|opengl)|qt6-|libx11|libxcb|libwayland|libgl1|libglx|libgles|libegl|libopengl|libfontconfig|libfreetype|libdbus-1|libheif|fonts-)' \
  <<<"$added" || true)
[ -z "$unwanted" ] || fail "installing marrowgate-cli brought in $(tr '\n' ' ' <<<"$unwanted")"
missing=$(in_root ldd /usr/bin/marrowgate-cli | grep 'not found' || true)
[ -z "$missing" ] || fail "the installed tool misses libraries: $missing"

# A cleanup to the trash, then its undo, with the installed tool and no display at all.
in_root /usr/bin/marrowgate-cli --version >/dev/null || fail "the installed tool does not start"
mkdir -p "$root/root/work/sub"
echo notes >"$root/root/work/sub/a.txt"
echo photo >"$root/root/work/keep.jpg"
in_root /usr/bin/marrowgate-cli -y -q --trash -k jpg /root/work >"$tmp/run.log" 2>&1 \
  || fail "the cleanup failed: $(cat "$tmp/run.log")"
[ ! -e "$root/root/work/sub" ] && [ -f "$root/root/work/keep.jpg" ] || fail "the cleanup did not empty the folder"
[ -f "$root/root/.local/share/Trash/files/a.txt" ] || fail "a.txt is not in the trash"
in_root /usr/bin/marrowgate-cli --undo -y -q >"$tmp/undo.log" 2>&1 || fail "the undo failed: $(cat "$tmp/undo.log")"
[ "$(cat "$root/root/work/sub/a.txt" 2>/dev/null)" = notes ] || fail "the undo did not put a.txt back"
# Installed, even run by root (who may write /usr/bin), it keeps its files in the home.
[ -f "$root/root/.local/state/marrowgate/mrgt_log.txt" ] || fail "the installed tool wrote no log in ~/.local/state"
[ -z "$(ls "$root/usr/bin" | grep -E '^(mrgt_|settings\.ini)' || true)" ] || fail "the tool wrote its files into /usr/bin"

# Removed cleanly: the package's files gone, and with what came for it, the packages as before.
in_root apt-get purge -y -q --autoremove marrowgate-cli >"$tmp/purge.log" 2>&1 \
  || { tail -n 20 "$tmp/purge.log" >&2; fail "apt-get could not purge marrowgate-cli"; }
left=$(dpkg-deb -c "$tmp/out/$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' \
  | while read -r file; do [ ! -e "$root$file" ] || echo "$file"; done)
[ -z "$left" ] || fail "files left after the purge: $left"
[ "$(installed)" = "$before" ] || fail "the packages differ after the purge:
$(diff <(echo "$before") <(installed) || true)"
echo "$deb installed alone with: $(tr '\n' ' ' <<<"$added")"
