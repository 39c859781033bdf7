#!/usr/bin/env bash
# A minimal Debian 12 system (bookworm, debootstrap's minbase variant: no desktop library)
# for the package install test (tests/deb-install.sh), unpacked into DIR:
#   scripts/debian-chroot.sh DIR
# It is made once from Debian's archive by debootstrap (about 8 minutes on a busy two-core
# machine) and kept as a tarball in ${MRGT_CHROOT_CACHE:-~/.cache/marrowgate-chroot}; later
# calls unpack it in seconds. MRGT_DEBIAN_MIRROR names another mirror. Needs root.
# Exit 77 when debootstrap is missing or the archive cannot be reached.
set -euo pipefail

dir=$1
cache=${MRGT_CHROOT_CACHE:-$HOME/.cache/marrowgate-chroot}
tarball=$cache/bookworm-minbase.tar
mirror=${MRGT_DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ ! -f "$tarball" ]; then
  command -v debootstrap >/dev/null || { echo "debootstrap is missing (scripts/setup.sh installs it)"; exit 77; }
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/making.XXXXXX")
  trap 'rm -rf --one-file-system "$work"' EXIT
  echo "Making a minimal Debian 12 with debootstrap from $mirror (once; kept in $tarball)"
  if ! debootstrap --variant=minbase bookworm "$work/root" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -n 5 "$work/debootstrap.log"
    echo "debootstrap could not make the system"
    exit 77
  fi
  tar -C "$work/root" -cf "$work/root.tar" . && mv "$work/root.tar" "$tarball"
fi
mkdir -p "$dir"
tar -C "$dir" -xf "$tarball"
# The host's name service, so that apt inside reaches the archive.
cp /etc/resolv.conf "$dir/etc/resolv.conf"
