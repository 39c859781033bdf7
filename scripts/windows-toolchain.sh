#!/usr/bin/env bash
# The tools for building and testing Marrowgate for Windows on Debian 12: the MinGW-w64
# cross compiler, NSIS (makensis, for the installer), Wine, and Qt 6.4.2 (qtbase, qtimageformats) cross-built for Windows into a
# cache folder, once. A ready copy built by the same recipe (../shared/windows, or
# MRGT_WINDOWS_QT_TARBALL) is unpacked instead when there is one: it saves the hour and a
# half a build from source takes on two cores.
#
# Prints nothing but progress; the Qt folder is $cache/qt6-mingw, where
#   cache = $MRGT_WINDOWS_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/marrowgate-windows.
# `scripts/windows-toolchain.sh --print-qt` prints that folder (and fails when it is not built);
# `--at-hand` succeeds when the Qt is built or a ready copy waits to be unpacked, and
# otherwise says why not.
set -euo pipefail

project=$(cd "$(dirname "$0")/.." && pwd)
cache=${MRGT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/marrowgate-windows}
qt=$cache/qt6-mingw
tarball=${MRGT_WINDOWS_QT_TARBALL:-$(cd "$project/.." && pwd)/shared/windows/qt6.4.2-mingw-x86_64.tar.xz}
qt_version=6.4.2

ready() { [ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] && [ -f "$qt/bin/Qt6Core.dll" ]; }

# Qt's own texts in Japanese (the program's built-in language): the host's translations of
# the same Qt version, which are the same files on every system.
add_translations() {
  mkdir -p "$qt/translations"
  cp -u /usr/share/qt6/translations/qtbase_ja.qm "$qt/translations/"
}

if [ "${1:-}" = "--print-qt" ]; then
  ready && echo "$qt" && exit 0
  exit 1
fi
if [ "${1:-}" = "--at-hand" ]; then
  ready || [ -f "$tarball" ] && exit 0
  echo "no Qt for Windows at hand: neither a ready copy at $tarball nor a build in $qt"
  exit 1
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# --- packages, only those missing ---------------------------------------------------------
packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools nsis wine wine64
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-l10n-tools
  qt6-translations-l10n cmake ninja-build xvfb xauth xdotool imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "windows-toolchain: installing ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ready; then
  add_translations
  echo "windows-toolchain: Qt for Windows is at $qt"
  exit 0
fi
mkdir -p "$cache"

# --- the ready copy -----------------------------------------------------------------------
if [ -f "$tarball" ]; then
  echo "windows-toolchain: unpacking $tarball into $cache"
  rm -rf "$cache/qt6-mingw.part"
  mkdir -p "$cache/qt6-mingw.part"
  tar -xJf "$tarball" -C "$cache/qt6-mingw.part"
  mv "$cache/qt6-mingw.part/qt6-mingw" "$qt"
  rm -rf "$cache/qt6-mingw.part"
  ready || { echo "windows-toolchain: $tarball holds no Qt for Windows" >&2; exit 1; }
  add_translations
  echo "windows-toolchain: Qt for Windows is at $qt"
  exit 0
fi

# --- from Debian's own sources (about 90 minutes on two cores) ----------------------------
echo "windows-toolchain: no ready copy at $tarball: building Qt $qt_version for Windows from source"
build_packages=(dpkg-dev quilt devscripts perl python3 pkg-config)
missing=()
for p in "${build_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# A deb-src entry for the archive the binary packages come from.
if ! grep -rqs '^\(deb-src\|Types:.*deb-src\)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "windows-toolchain: adding Debian's source archive to apt"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
    'Suites: bookworm bookworm-updates' 'Components: main' \
    'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' '' \
    'Types: deb-src' 'URIs: http://deb.debian.org/debian-security' 'Suites: bookworm-security' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
    | $sudo tee /etc/apt/sources.list.d/marrowgate-deb-src.sources >/dev/null
  $sudo apt-get update -qq
fi

work=$cache/source
mkdir -p "$work"
cd "$work"
# apt-get source unpacks and applies every patch of debian/patches (quilt), Debian's
# upstream security fixes among them.
for source in qt6-base qt6-imageformats; do
  if ! ls -d "$source"-"$qt_version"*/ >/dev/null 2>&1; then
    echo "windows-toolchain: fetching the $source sources"
    apt-get source -qq "$source" >/dev/null
  fi
  ls -d "$source"-"$qt_version"*/ >/dev/null 2>&1 \
    || { echo "windows-toolchain: Debian's $source is not Qt $qt_version, the host's version" >&2; exit 1; }
done
base=$(ls -d "$work"/qt6-base-"$qt_version"*/ | head -n 1)
imageformats=$(ls -d "$work"/qt6-imageformats-"$qt_version"*/ | head -n 1)
for dir in "$base" "$imageformats"; do
  # Patches dpkg-source did not apply (a source unpacked by hand) are applied here.
  (cd "$dir" && [ ! -f debian/patches/series ] || QUILT_PATCHES=debian/patches quilt push -a -q >/dev/null || true)
done

toolchain=$project/packaging/windows/mingw-w64-x86_64.cmake
jobs=$(nproc)

rm -rf "$work/build-base" "$qt.part"
mkdir -p "$work/build-base"
echo "windows-toolchain: configuring qtbase for x86_64-w64-mingw32"
(cd "$work/build-base" && "$base/configure" -prefix "$qt.part" -release -shared \
  -xplatform win32-g++ \
  -qt-host-path /usr -nomake examples -nomake tests \
  -no-opengl -no-feature-vulkan -no-dbus -no-icu -no-glib -no-zstd -no-feature-brotli \
  -no-feature-sql -no-feature-xml -no-feature-printsupport -no-feature-libproxy -no-feature-gssapi \
  -no-feature-tabletevent -schannel -no-openssl \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype -qt-doubleconversion \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$(dirname "$toolchain")/mingw-qtbuild.cmake" \
     -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
     -DQT_QMAKE_TARGET_MKSPEC=win32-g++)
echo "windows-toolchain: building qtbase ($jobs jobs; this takes long)"
cmake --build "$work/build-base" --parallel "$jobs"
cmake --install "$work/build-base"

rm -rf "$work/build-imageformats"
mkdir -p "$work/build-imageformats"
echo "windows-toolchain: building qtimageformats"
(cd "$work/build-imageformats" && "$qt.part/bin/qt-configure-module" "$imageformats" -- -G Ninja)
cmake --build "$work/build-imageformats" --parallel "$jobs"
cmake --install "$work/build-imageformats"

mv "$qt.part" "$qt"
ready || { echo "windows-toolchain: the build of Qt for Windows is incomplete" >&2; exit 1; }
add_translations
echo "windows-toolchain: Qt for Windows is at $qt (the sources in $work may be removed)"
