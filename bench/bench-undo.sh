#!/usr/bin/env bash
# The undo of a trash run against the run itself: a generated tree of 40,000 files in 800
# folders is cleaned in trash mode by the engine (keep list "none": every file goes, then the
# empty folders), and the run is undone as Ctrl+Z does it; the undo may take at most 1.5x
# the run. Beside it trash-cli's own restore puts back an identical run's files, in one
# process. Every tree is checked to be whole again. Best of RUNS runs each.
#   bench/bench-undo.sh [BUILD] ; FILES=N FOLDERS=N RUNS=N for other sizes
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
files=${FILES:-40000}
folders=${FOLDERS:-800}
runs=${RUNS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-undo.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"

best() { printf '%s\n' "$@" | sort -g | head -n1; }
listing() { (cd "$1" && find . -printf '%p %y %s\n' | LC_ALL=C sort); }

# fresh NAME: a generated tree (the same every time) and its own home trash.
fresh() {
    rm -rf "$work/$1" "$work/data-$1" "$work/$1.records"
    "$build/bench/make_tree" "$work/$1" "$files" "$folders" >/dev/null
    mkdir -p "$work/data-$1"
    sync
}

# trash-cli's restore routine for every file trashed from below a folder, in one process.
restore_script='
import os, sys
from trashcli import fs
from trashcli.restore import RestoreCmd, restore
cmd = RestoreCmd(stdout=sys.stdout, stderr=sys.stderr, environ=os.environ, exit=sys.exit, input=input)
count = 0
for trashed in list(cmd.all_trashed_files()):
    if trashed.original_location.startswith(sys.argv[1] + "/"):
        restore(trashed, os.path.exists, fs)
        count += 1
print(count)
'
python=
if launcher=$(command -v trash-restore); then
    python=$(head -n1 "$launcher" | sed -n 's/^#!\(\/[^ ]*\)$/\1/p')
    [ -n "$python" ] || python=python3
fi

run_times=(); undo_times=(); peer_times=()
for i in $(seq "$runs"); do
    fresh ours
    before=$(listing "$work/ours")
    out=$(XDG_DATA_HOME="$work/data-ours" "$build/bench/undo_bench" "$work/ours" none "$work/ours.records")
    moved=$(sed -n 's/^run [0-9.]* s: \([0-9]*\) moved.*/\1/p' <<<"$out")
    [ "$moved" = "$files" ] || { echo "bench-undo: the run moved $moved of $files files"; echo "$out"; exit 1; }
    [ "$(listing "$work/ours")" = "$before" ] || { echo "bench-undo: the tree is not whole after the undo"; exit 1; }
    [ -z "$(find "$work/data-ours/Trash/info" -name '*.trashinfo' | head -n1)" ] || { echo "bench-undo: records left in the trash"; exit 1; }
    run_times+=("$(sed -n 's/^run \([0-9.]*\) s.*/\1/p' <<<"$out")")
    undo_times+=("$(sed -n 's/^undo \([0-9.]*\) s.*/\1/p' <<<"$out")")

    if [ -n "$python" ]; then
        fresh peer
        before=$(listing "$work/peer")
        XDG_DATA_HOME="$work/data-peer" "$build/bench/undo_bench" "$work/peer" none "$work/peer.records" --run-only >/dev/null
        start=$(date +%s%N)
        count=$(XDG_DATA_HOME="$work/data-peer" PYTHONUTF8=1 "$python" -c "$restore_script" "$work/peer")
        end=$(date +%s%N)
        [ "$count" = "$files" ] || { echo "bench-undo: trash-cli restored $count of $files files"; exit 1; }
        # trash-cli makes the folders it needs too: only the folders the run removed empty and
        # trash-cli had no file for would be missing, and there are none here.
        [ "$(listing "$work/peer")" = "$before" ] || { echo "bench-undo: the peer's tree is not whole after its restore"; exit 1; }
        peer_times+=("$(awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }')")
    fi
done
rm -rf "$work/ours" "$work/peer"

run=$(best "${run_times[@]}"); undo=$(best "${undo_times[@]}")
printf 'trash run of %d files (MRGT engine, log on): %.3f s\n' "$files" "$run"
printf 'undo of that run (MRGT, Ctrl+Z):             %.3f s\n' "$undo"
awk -v u="$undo" -v r="$run" 'BEGIN { printf "ratio undo / run:                             %.2f  (target <= 1.50)\n", u / r }'
if [ ${#peer_times[@]} -gt 0 ]; then
    peer=$(best "${peer_times[@]}")
    printf 'trash-cli restore of the same files:         %.3f s\n' "$peer"
    awk -v u="$undo" -v p="$peer" 'BEGIN { printf "ratio undo / trash-cli restore:               %.2f\n", u / p }'
else
    echo "trash-cli restore: not installed (scripts/setup.sh installs it)"
fi
