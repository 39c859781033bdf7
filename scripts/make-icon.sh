#!/usr/bin/env bash
# Renders the program icon, drawn by hand in resources/mrgt.svg, into the committed files:
# resources/mrgt.png (128 px: the window icon, and the installed 128 px icon),
# resources/mrgt-48.png, resources/mrgt-256.png, and resources/mrgt.ico (the Windows
# program's icon: 16 to 256 px, each a PNG, as Windows Vista and later read them). Run again
# after changing the SVG (rsvg-convert comes with librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
for size in 48 128 256; do
  out=resources/mrgt-$size.png
  [ "$size" -eq 128 ] && out=resources/mrgt.png
  rsvg-convert --width "$size" --height "$size" --format png resources/mrgt.svg --output "$out"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ico_sizes=(16 20 24 32 40 48 64 256)
for size in "${ico_sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" --format png resources/mrgt.svg --output "$work/$size.png"
done
# The icon file: a 6-byte header, a 16-byte entry per image (width and height 0 mean 256;
# 1 plane, 32 bits), then the images.
python3 - "$work" resources/mrgt.ico "${ico_sizes[@]}" <<'PY'
import struct, sys
work, out, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
offset = 6 + 16 * len(images)
data = struct.pack("<HHH", 0, 1, len(images))
for size, image in zip(sizes, images):
    side = 0 if size >= 256 else size
    data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
    offset += len(image)
open(out, "wb").write(data + b"".join(images))
PY
