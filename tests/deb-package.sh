#!/usr/bin/env bash
# The two Debian packages `make package` builds from one build: marrowgate (the window
# program) and marrowgate-cli (the tool), each named NAME_VERSION_ARCH.deb, with its control
# fields right, its dependencies the libraries dpkg-shlibdeps found for its own binary (the
# tool: no desktop library, not even through another package), its files those of its part
# of the install tree under /usr, owned by root, the AppStream metadata and the desktop
# entries valid, the manual pages shown by man, and lintian without errors.
# Skipped (exit 77) where CPack cannot build a .deb.
# Usage: deb-package.sh BUILD_DIR DEBIAN_VERSION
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
made=$(cd "$tmp/out" && ls ./*.deb | sed 's|^\./||' | sort | tr '\n' ' ')
[ "$made" = "marrowgate-cli_${version}_${architecture}.deb marrowgate_${version}_${architecture}.deb " ] \
  || fail "cpack made: $made"

# Depends of a package, one relation a line, blanks trimmed.
depends_of() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//'; }
# The relation on a package, with its version if any.
relation() { awk -v name="$2" '$1 == name' <<<"$(depends_of "$1")"; }
versioned() {
  grep -qE '\(>= [^)]+\)' <<<"$(relation "$1" "$2")" \
    || fail "$(basename "$1"): Depends has no versioned $2 from dpkg-shlibdeps: $(dpkg-deb -f "$1" Depends)"
}
# The files of a package (not its folders): mode, owner and path.
files_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3; }

check_common() { # deb name
  local deb=$1 name=$2 field
  for field in Package:"$name" Version:"$version" Architecture:"$architecture"; do
    [ "$(dpkg-deb -f "$deb" "${field%%:*}")" = "${field#*:}" ] \
      || fail "$name: ${field%%:*} is \"$(dpkg-deb -f "$deb" "${field%%:*}")\", not ${field#*:}"
  done
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "$name: no Maintainer"
  [ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "$name: no Description"
  local folders
  folders=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')
  [ -z "$folders" ] || fail "$name: folders not root's or not 755:
$folders"
  mkdir -p "$tmp/$name"
  dpkg-deb -x "$deb" "$tmp/$name"
  # A sanitizer build's programs keep the source places of their checks (strip cannot take
  # them out): there the programs are left out of this look.
  local skip=()
  [ -z "${MRGT_SANITIZED:-}" ] || skip=(--exclude-dir=bin)
  ! grep -rlF "${skip[@]}" -e "$tmp" -e "$build" "$tmp/$name" >/dev/null \
    || fail "$name: files name the build or staging folder: $(grep -rlF "${skip[@]}" -e "$tmp" -e "$build" "$tmp/$name")"
  local doc=$tmp/$name/usr/share/doc/$name
  gzip -t "$doc/changelog.Debian.gz" || fail "$name: changelog.Debian.gz is no gzip file"
  zcat "$doc/changelog.Debian.gz" | head -n 1 | grep -q "^marrowgate ($version) " \
    || fail "$name: the changelog's first entry is not version $version"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" \
    || fail "$name: the copyright file is not in Debian's format"
  # Stripped: the build's debugging information stays out of the package.
  local program
  for program in "$tmp/$name"/usr/bin/*; do
    ! readelf -S "$program" | grep -q '\.debug_info' || fail "$name: $program is not stripped"
  done
  # Its manual pages, as man shows them.
  local page
  for page in "$tmp/$name"/usr/share/man/man1/*.1.gz; do
    MANWIDTH=80 man -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man cannot show $page: $(cat "$tmp/man.err")"
    grep -q 'EXIT STATUS' "$tmp/man.txt" || fail "$page has no EXIT STATUS section"
  done
}

gui=$tmp/out/marrowgate_${version}_${architecture}.deb
cli=$tmp/out/marrowgate-cli_${version}_${architecture}.deb
check_common "$gui" marrowgate
check_common "$cli" marrowgate-cli

# The window program: the libraries it links, found by dpkg-shlibdeps, and what it loads
# at run time, which dpkg-shlibdeps cannot see.
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libc6 libstdc++6; do
  versioned "$gui" "$library"
done
for package in qt6-qpa-plugins qt6-wayland qt6-translations-l10n; do
  [ -n "$(relation "$gui" "$package")" ] || fail "marrowgate: Depends lacks $package: $(dpkg-deb -f "$gui" Depends)"
done
grep -qxF 'fonts-ipafont-gothic | fonts-japanese-gothic' <<<"$(depends_of "$gui")" \
  || fail "marrowgate: Depends lacks a Japanese font: $(dpkg-deb -f "$gui" Depends)"
# Image sizes are the engine's own work: no libheif, no image-format plugins.
for package in libheif1 qt6-image-formats-plugins; do
  [ -z "$(relation "$gui" "$package")" ] || fail "marrowgate depends on $package, which it does not use"
done

# The tool: QtCore and the C++ runtime, nothing of the desktop.
for library in libqt6core6 libc6 libstdc++6; do
  versioned "$cli" "$library"
done
unwanted=$(depends_of "$cli" | awk '{ print $1 }' \
  | grep -E '^(libqt6(gui|widgets|network|dbus|opengl)|qt6-|libx11|libxcb|libwayland|libgl1|libglx|libgles|libegl|libopengl|libfontconfig|libfreetype|libheif|fonts-|xdg-utils)' || true)
[ -z "$unwanted" ] || fail "marrowgate-cli depends on $unwanted"
# Nor through what it depends on: the whole closure, as this system's apt knows it.
if closure=$(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
               --no-enhances $(depends_of "$cli" | awk '{ print $1 }') 2>/dev/null); then
  unwanted=$(grep -E '^(libqt6(gui|widgets|network|dbus)6|libx11-6|libxcb1|libwayland-client0|libgl1|libegl1|libfontconfig1|libdbus-1-3)$' \
    <<<"$closure" | sort -u || true)
  [ -z "$unwanted" ] || fail "installing marrowgate-cli brings in $(tr '\n' ' ' <<<"$unwanted")"
fi
[ "$(dpkg-deb -f "$cli" Breaks)" = "marrowgate (<< 2.2.0-1)" ] && [ "$(dpkg-deb -f "$cli" Replaces)" = "marrowgate (<< 2.2.0-1)" ] \
  || fail "marrowgate-cli does not take over /usr/bin/marrowgate-cli from the single package of 2.2.0"

# The files of each: their part of the install tree under /usr, nothing from the build machine.
expected="-rwxr-xr-x root/root ./usr/bin/MRGT
-rw-r--r-- root/root ./usr/share/applications/marrowgate.desktop
-rw-r--r-- root/root ./usr/share/doc/marrowgate/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/marrowgate/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/128x128/apps/marrowgate.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/marrowgate.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/marrowgate.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/marrowgate.svg
-rwxr-xr-x root/root ./usr/share/kio/servicemenus/marrowgate.desktop
-rw-r--r-- root/root ./usr/share/man/man1/MRGT.1.gz
-rw-r--r-- root/root ./usr/share/marrowgate/MRGT.ENU
-rw-r--r-- root/root ./usr/share/metainfo/example.marrowgate.Marrowgate.metainfo.xml"
[ "$(files_of "$gui")" = "$expected" ] || fail "marrowgate's files differ:
$(diff <(echo "$expected") <(files_of "$gui") || true)"
expected="-rwxr-xr-x root/root ./usr/bin/marrowgate-cli
-rw-r--r-- root/root ./usr/share/bash-completion/completions/marrowgate-cli
-rw-r--r-- root/root ./usr/share/doc/marrowgate-cli/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/marrowgate-cli/copyright
-rw-r--r-- root/root ./usr/share/fish/vendor_completions.d/marrowgate-cli.fish
-rw-r--r-- root/root ./usr/share/man/man1/marrowgate-cli.1.gz
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_marrowgate-cli"
[ "$(files_of "$cli")" = "$expected" ] || fail "marrowgate-cli's files differ:
$(diff <(echo "$expected") <(files_of "$cli") || true)"

# The desktop entries name /usr/bin/MRGT, and the application entry is valid.
for entry in usr/share/applications/marrowgate.desktop usr/share/kio/servicemenus/marrowgate.desktop; do
  exec_key=$(grep '^Exec=' "$tmp/marrowgate/$entry")
  [ "$exec_key" = 'Exec=/usr/bin/MRGT %F' ] || fail "$entry has \"$exec_key\", not Exec=/usr/bin/MRGT %F"
done
report=$(desktop-file-validate "$tmp/marrowgate/usr/share/applications/marrowgate.desktop" 2>&1) && [ -z "$report" ] \
  || fail "the packaged application entry is not valid: $report"

# The AppStream metadata: valid (appstreamcli, Debian's package appstream; no network),
# its launchable the packaged desktop entry, and the binaries it provides those packaged.
metainfo=$tmp/marrowgate/usr/share/metainfo/example.marrowgate.Marrowgate.metainfo.xml
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.log" 2>&1 \
    || fail "appstreamcli does not accept the metadata: $(cat "$tmp/appstream.log")"
fi
grep -qF '<launchable type="desktop-id">marrowgate.desktop</launchable>' "$metainfo" \
  || fail "the metadata does not launch marrowgate.desktop"
for binary in MRGT marrowgate-cli; do
  grep -qF "<binary>$binary</binary>" "$metainfo" || fail "the metadata does not provide $binary"
done

# lintian: no error in either package (the warnings left are explained in the README).
command -v lintian >/dev/null || skip "lintian is missing (scripts/setup.sh installs it)"
for deb in "$gui" "$cli"; do
  lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || true
  ! grep -q '^E: ' "$tmp/lintian.log" || fail "lintian reports errors in $(basename "$deb"):
$(grep '^E: ' "$tmp/lintian.log")"
  echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $(dpkg-deb -f "$deb" Depends)"
  grep '^[WI]: ' "$tmp/lintian.log" || true
done
