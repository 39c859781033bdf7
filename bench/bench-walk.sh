#!/usr/bin/env bash
# The folder walk against find on identical generated trees (50,000 files in 1,000
# folders; permanent removal, log on; everything but *.jpg goes), best of three runs each.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
files=${FILES:-50000}
folders=${FOLDERS:-1000}
runs=${RUNS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-walk.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

seconds() { # seconds COMMAND...: wall time of the command
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

best_walk=""; best_find=""
for run in $(seq "$runs"); do
    "$build/bench/make_tree" "$work/walk" "$files" "$folders" >/dev/null
    "$build/bench/make_tree" "$work/find" "$files" "$folders" >/dev/null
    sync
    w=$(seconds "$build/bench/walk_bench" "$work/walk" jpg)
    f=$(seconds sh -c "find '$work/find' -type f ! -iname '*.jpg' -delete && find '$work/find' -depth -type d -empty -delete")
    left_walk=$(find "$work/walk" -type f | wc -l); left_find=$(find "$work/find" -type f | wc -l)
    [ "$left_walk" = "$left_find" ] || { echo "the trees differ after cleaning: $left_walk vs $left_find files"; exit 1; }
    rm -rf "$work/walk" "$work/find"
    best_walk=$(printf '%s\n' $best_walk $w | sort -g | head -n1)
    best_find=$(printf '%s\n' $best_find $f | sort -g | head -n1)
done
printf 'walk (MRGT, permanent, log on): %.3f s\n' "$best_walk"
printf 'find -delete (two passes):      %.3f s\n' "$best_find"
awk -v w="$best_walk" -v f="$best_find" 'BEGIN { printf "ratio walk / find:              %.2f  (target <= 1.20)\n", w / f }'
