#!/usr/bin/env bash
# Draws the program icon, resources/mrgt.png (committed; run again after changing it).
set -euo pipefail
cd "$(dirname "$0")/.."
convert -size 128x128 xc:none \
  -fill '#2f4f6f' -draw 'roundrectangle 4,4 123,123 22,22' \
  -fill '#f4efe4' -draw 'rectangle 30,40 46,100' -draw 'rectangle 82,40 98,100' \
  -draw 'polygon 30,40 64,70 98,40 98,58 64,88 30,58' \
  -fill '#d9534f' -draw 'rectangle 24,100 104,108' \
  -strip resources/mrgt.png
