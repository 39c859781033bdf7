#!/usr/bin/env bash
# Installs what building, running and testing Marrowgate needs on Debian 12.
# Non-interactive and idempotent: only packages that are missing are installed.
set -euo pipefail

packages=(
  # build
  g++ make cmake pkg-config ccache
  qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-qpa-plugins libgl-dev
  qt6-image-formats-plugins qt6-translations-l10n qt6-wayland libheif-dev libheif1
  fonts-ipafont-gothic
  # packaging: make install, make package (dpkg-shlibdeps finds the .debs' dependencies),
  # the AppStream check, the manual pages and completions, the install test's chroot
  dpkg-dev desktop-file-utils lintian appstream man-db zsh fish debootstrap
  # tests and tooling
  xvfb xauth xdotool x11-apps x11-utils imagemagick libheif-examples
  openssl hyperfine trash-cli libglib2.0-bin time btrfs-progs
  weston xdg-utils librsvg2-bin
  # benchmarks: the slow file system (FUSE) and the event-loop probe (xcb)
  libfuse3-dev fuse3 libxcb1-dev
  # the accessibility check: an AT-SPI bus and a client that reads it
  at-spi2-core python3-gi gir1.2-atspi-2.0
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
