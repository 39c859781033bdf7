#!/usr/bin/env bash
# Trashing speed: 20,000 files, half of them under ten shared names (Thumbs.db, index.html,
# ...), trashed by our trash (platform/Trash), by Qt's QFile::moveToTrash, by trash-put
# (trash-cli) and by gio trash, each on an identical fresh tree and its own home trash in
# the temp folder. Prints files per second and how many times faster ours is.
#   bench/bench-trash.sh [BUILD] ; BENCH_TRASH_FILES=N for another size
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
tool="$build/bench/trash-files"
count=${BENCH_TRASH_FILES:-20000}
[ -x "$tool" ] || { echo "bench-trash: $tool is missing (build first)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-trash.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# run NAME COMMAND...: a fresh tree and trash for NAME, then COMMAND trashes the files
# listed (NUL-separated) in $list; sets rate and elapsed.
run() {
    local name=$1; shift
    local dir="$work/$name"
    mkdir -p "$dir/data"
    "$tool" make "$dir/tree" "$count"
    list="$dir/list"
    find "$dir/tree" -type f -print0 > "$list"
    sync
    local start end
    start=$(now)
    XDG_DATA_HOME="$dir/data" "$@" > "$dir/out" 2> "$dir/err" || true
    end=$(now)
    local left trashed
    left=$(find "$dir/tree" -type f | wc -l)
    trashed=$(find "$dir/data/Trash/info" -name '*.trashinfo' 2>/dev/null | wc -l)
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    rate=$(awk -v n="$count" -v t="$elapsed" 'BEGIN { print n / t }')
    printf '%-28s %7d files %8.2f s %10.0f files/s' "$name" "$count" "$elapsed" "$rate"
    if [ "$left" -ne 0 ] || [ "$trashed" -ne "$count" ]; then
        printf '  (%d left in place, %d in the trash)' "$left" "$trashed"
    fi
}

echo "trash $count files ($((count / 2)) of them under ten shared names); temp folder on $(df -T "$work" | awk 'NR==2 {print $2}')"
run "ours (platform/Trash)" "$tool" ours "$work/ours (platform/Trash)/list"
echo
ours=$rate

# compare NAME PROGRAM COMMAND...: the same run for a peer that needs PROGRAM.
compare() {
    local name=$1 program=$2; shift 2
    if ! command -v "$program" > /dev/null 2>&1; then
        printf '%-28s not installed (scripts/setup.sh installs it)\n' "$name"
        return
    fi
    run "$name" "$@"
    printf '   ours is %.1fx faster\n' "$(awk -v a="$ours" -v b="$rate" 'BEGIN { print a / b }')"
}

compare "Qt QFile::moveToTrash" "$tool" "$tool" qt "$work/Qt QFile::moveToTrash/list"
# The command-line peers take many files per process, as xargs hands them over.
compare "trash-put (trash-cli)" trash-put sh -c 'xargs -0 trash-put < "$0"' "$work/trash-put (trash-cli)/list"
compare "gio trash" gio sh -c 'xargs -0 gio trash < "$0"' "$work/gio trash/list"
