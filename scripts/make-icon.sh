#!/usr/bin/env bash
# Renders the program icon, drawn by hand in resources/mrgt.svg, into the committed PNGs:
# resources/mrgt.png (128 px: the window icon, and the installed 128 px icon) and
# resources/mrgt-48.png, resources/mrgt-256.png. Run again after changing the SVG
# (rsvg-convert comes with librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 48 128 256; do
  out=resources/mrgt-$size.png
  [ "$size" -eq 128 ] && out=resources/mrgt.png
  rsvg-convert --width "$size" --height "$size" --format png resources/mrgt.svg --output "$out"
done
