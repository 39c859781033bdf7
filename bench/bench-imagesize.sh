#!/usr/bin/env bash
# GetImageSize over 10,000 small images of mixed formats (generated), warm cache, per format
# group, beside ImageMagick's `identify -ping` over the same files in the same run.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
program="$build/bench/bench-imagesize"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/images"

"$program" generate "$work/images"
"$program" measure "$work/images" >"$work/ours.txt"

now() { date +%s%N; }
printf '%-6s %7s %22s %26s %8s\n' group files "GetImageSize files/s" "identify -ping files/s" ratio
total_files=0 total_ours=0 total_peer=0
while read -r group files seconds; do
    start=$(now)
    identify -ping -format '%w %h\n' "$work/images"/*."$group" >/dev/null
    peer=$(awk -v ns=$(( $(now) - start )) 'BEGIN { printf "%.6f", ns / 1e9 }')
    awk -v g="$group" -v n="$files" -v s="$seconds" -v p="$peer" \
        'BEGIN { printf "%-6s %7d %22.0f %26.0f %7.0fx\n", g, n, n / s, n / p, p / s }'
    total_files=$((total_files + files))
    total_ours=$(awk -v a="$total_ours" -v b="$seconds" 'BEGIN { print a + b }')
    total_peer=$(awk -v a="$total_peer" -v b="$peer" 'BEGIN { print a + b }')
done <"$work/ours.txt"
awk -v n="$total_files" -v s="$total_ours" -v p="$total_peer" \
    'BEGIN { printf "%-6s %7d %22.0f %26.0f %7.0fx\n", "all", n, n / s, n / p, p / s }'
