#!/usr/bin/env bash
# The Debian package, as `make package` builds it: named marrowgate_VERSION_ARCH.deb, its
# control fields right, its dependencies the libraries dpkg-shlibdeps found plus what the
# program loads at run time, its files those of the install tree under /usr, owned by root,
# with desktop entries that name /usr/bin/MRGT (never the folder it was staged in).
# Skipped (exit 77) where CPack cannot build a .deb.
# Usage: deb-package.sh BUILD_DIR VERSION
set -euo pipefail

build=$(cd "$1" && pwd)
version=$2

fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

command -v dpkg-deb >/dev/null || skip "dpkg-deb is missing"
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps (package dpkg-dev) is missing"
cpack --help | grep -qE '^ +DEB +=' || skip "CPack has no DEB generator"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Built into a folder of its own, so that a `make package` beside it is not disturbed.
(cd "$build" && cpack -G DEB -B "$tmp/out" --config CPackConfig.cmake) >"$tmp/cpack.log" 2>&1 \
  || { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB failed"; }
architecture=$(dpkg --print-architecture)
deb=$tmp/out/marrowgate_${version}_${architecture}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(cd "$tmp/out" && ls ./*.deb 2>/dev/null)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = marrowgate ] || fail "Package is \"$(field Package)\""
[ "$(field Version)" = "$version" ] || fail "Version is \"$(field Version)\", not $version"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is \"$(field Architecture)\""
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Depends, one relation a line, blanks trimmed.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')
# The relation on a package, with its version if any.
relation() { awk -v name="$1" '$1 == name' <<<"$depends"; }
# What the program links, found by dpkg-shlibdeps (so with the least version it needs).
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libheif1 libc6 libstdc++6; do
  grep -qE '\(>= [^)]+\)' <<<"$(relation "$library")" \
    || fail "Depends has no versioned $library from dpkg-shlibdeps: $(field Depends)"
done
# What it loads at run time, which dpkg-shlibdeps cannot see.
for package in qt6-qpa-plugins qt6-wayland qt6-image-formats-plugins qt6-translations-l10n; do
  [ -n "$(relation "$package")" ] || fail "Depends lacks $package: $(field Depends)"
done
grep -qxF 'fonts-ipafont-gothic | fonts-japanese-gothic' <<<"$depends" \
  || fail "Depends lacks a Japanese font: $(field Depends)"

# The files: the install tree under /usr, nothing from the build machine.
contents=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $1, $2, $6 }' <<<"$contents" | LC_ALL=C sort -k3)
expected="-rwxr-xr-x root/root ./usr/bin/MRGT
-rwxr-xr-x root/root ./usr/bin/marrowgate-cli
-rw-r--r-- root/root ./usr/share/applications/marrowgate.desktop
-rw-r--r-- root/root ./usr/share/bash-completion/completions/marrowgate-cli
-rw-r--r-- root/root ./usr/share/doc/marrowgate/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/marrowgate/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/marrowgate.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/marrowgate.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/marrowgate.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/marrowgate.svg
-rwxr-xr-x root/root ./usr/share/kio/servicemenus/marrowgate.desktop
-rw-r--r-- root/root ./usr/share/man/man1/marrowgate-cli.1.gz
-rw-r--r-- root/root ./usr/share/marrowgate/MRGT.ENU"
[ "$files" = "$expected" ] || fail "the package's files differ:
$(diff <(echo "$expected") <(echo "$files") || true)"
folders=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")' <<<"$contents")
[ -z "$folders" ] || fail "folders not root's or not 755:
$folders"

dpkg-deb -x "$deb" "$tmp/root"
for entry in usr/share/applications/marrowgate.desktop usr/share/kio/servicemenus/marrowgate.desktop; do
  exec_key=$(grep '^Exec=' "$tmp/root/$entry")
  [ "$exec_key" = 'Exec=/usr/bin/MRGT %F' ] || fail "$entry has \"$exec_key\", not Exec=/usr/bin/MRGT %F"
done
report=$(desktop-file-validate "$tmp/root/usr/share/applications/marrowgate.desktop" 2>&1) && [ -z "$report" ] \
  || fail "the packaged application entry is not valid: $report"
! grep -rlF -e "$tmp" -e "$build" "$tmp/root" >/dev/null \
  || fail "files name the build or staging folder: $(grep -rlF -e "$tmp" -e "$build" "$tmp/root")"
# Stripped: the build's debugging information stays out of the package.
for program in MRGT marrowgate-cli; do
  ! readelf -S "$tmp/root/usr/bin/$program" | grep -q '\.debug_info' || fail "/usr/bin/$program is not stripped"
done

# The documents Debian asks of every package, and lintian with no error.
gzip -t "$tmp/root/usr/share/doc/marrowgate/changelog.Debian.gz" || fail "changelog.Debian.gz is no gzip file"
zcat "$tmp/root/usr/share/doc/marrowgate/changelog.Debian.gz" | head -n 1 | grep -q "^marrowgate ($version) " \
  || fail "the changelog's first entry is not version $version"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$tmp/root/usr/share/doc/marrowgate/copyright" || fail "the copyright file is not in Debian's format"
command -v lintian >/dev/null || skip "lintian is missing (scripts/setup.sh installs it)"
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || true
! grep -q '^E: ' "$tmp/lintian.log" || fail "lintian reports errors:
$(grep '^E: ' "$tmp/lintian.log")"

echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $(field Depends)"
