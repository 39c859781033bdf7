#!/usr/bin/env bash
# The cleanup wherever it runs: the whole program, the real MRGT from start to exit (keep
# list "jpg", log on, 50 files a folder, its boxes answered as soon as they show), beside a
# peer doing the same work on an identical tree, the two alternating, best of RUNS (5):
#   tmpfs500k  500,000 files on a tmpfs, permanent mode, beside the find pair
#   trash500k  the same in trash mode, the trash on the same tmpfs, beside the minimal
#              trash loop (trash_minimal, then find removes the empty folders)
#   gap        one more permanent run of tmpfs500k, with loop_gap pinging MRGT's window all
#              its life: the longest time the event loop did not answer, and the 99th
#              percentile (those of the run alone, OK to completion box, beside them)
#   tmpfs50k   50,000 files on the tmpfs, permanent, beside the find pair
#   disk       DISK_SIZES files (50,000 and 1,000,000) in the temp folder, permanent, beside
#              the find pair; a size without room for two trees is skipped with a message
#   fuse       20,000 files through slowfs (every call waits 1 ms, as on a network share)
#              over a folder in the temp folder, permanent, beside the find pair run through
#              the same mount
# MRGT's peak memory (/usr/bin/time -f %M) is kept for the runs of 50,000 and 1,000,000 files.
# The table at the end shows each case's bests, their ratio and every pair beside its goal;
# a missed goal fails the script only with GOALS=strict.
#   bench/bench-cleanup.sh [BUILD] ; CASES="tmpfs50k fuse" RUNS=1 DISK_SIZES=50000
#   TMPFS=DIR (a tmpfs; /dev/shm by default) FUSE_DELAY_US=N (1000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [ -z "${BENCH_PROGRAM_DISPLAY:-}" ]; then
    BENCH_PROGRAM_DISPLAY=1 exec "$here/../tests/with-xvfb.sh" "$0" "$build"
fi
cases=${CASES:-tmpfs500k trash500k gap tmpfs50k disk fuse}
runs=${RUNS:-5}
disk_sizes=${DISK_SIZES:-50000 1000000}
tmpfs=${TMPFS:-/dev/shm}
delay_us=${FUSE_DELAY_US:-1000}
work=
. "$here/program-lib.sh"

made=()   # the work folders, one a case
mounts=() # the slowfs mounts made; a failed run may leave one mounted
finish() {
    local folder
    for folder in "${mounts[@]}"; do fusermount3 -u "$folder" 2>/dev/null || true; done
    for folder in "${made[@]}"; do rm -rf "$folder"; done
}
trap finish EXIT

# in_folder BASE: a fresh work folder in BASE for the next case.
in_folder() {
    work=$(mktemp -d "$1/bench-cleanup.XXXXXX")
    made+=("$work")
}

# The table: a row a case, in the order they ran.
rows=()
missed=0
# row NAME MRGT PEER GOAL PAIRS: a compared case, its goal the largest ratio of the bests.
row() {
    local r
    r=$(ratio "$2" "$3")
    rows+=("$(printf '%-22s %9.3f %9.3f %6s  <= %-5s %-7s %s' "$1" "$2" "$3" "$r" "$4" \
        "$([ "$(le "$r" "$4")" = 1 ] && echo met || echo MISSED)" "$5")")
    [ "$(le "$r" "$4")" = 1 ] || missed=1
}
skip() {
    echo "  skipped: $2"
    rows+=("$(printf '%-22s skipped: %s' "$1" "$2")")
}
# size N: 50k, 1M.
size() { if [ $(($1 % 1000000)) = 0 ]; then echo "$(($1 / 1000000))M"; else echo "$(($1 / 1000))k"; fi; }
# pairs A B: each run's pair of times.
pairs() {
    local -n a=$1 b=$2
    local i out=""
    for i in "${!a[@]}"; do out+="(${a[$i]}, ${b[$i]}) "; done
    echo "$out"
}

declare -A memory_at # MRGT's peak memory, KiB, by tree size
slow=0               # 1: the trees are seen through slowfs

# place NAME FILES: a fresh tree NAME of FILES files, 50 a folder; with slow=1 its files lie
# in NAME.source and NAME is slowfs over them.
place() {
    if [ "$slow" = 0 ]; then
        tree "$1" "$2" $(($2 / 50))
        return
    fi
    tree "$1.source" "$2" $(($2 / 50))
    mkdir -p "$work/$1"
    "$build/bench/slowfs" "$work/$1" -o "source=$work/$1.source,delay_us=$delay_us" || fail "slowfs did not mount"
    mounts+=("$work/$1")
}
# settle NAME: after a run through slowfs, the tree NAME is its files again.
settle() {
    [ "$slow" = 1 ] || return 0
    fusermount3 -u "$work/$1"
    rmdir "$work/$1"
    mv "$work/$1.source" "$work/$1"
}

# compare NAME GOAL FILES MODE PEER COMMAND: RUNS runs of MRGT (MODE 0 permanent, 1 trash) on
# FILES files, each followed by the peer's COMMAND on an identical tree (see peer and same).
compare() {
    local name=$1 target=$2 files=$3 mode=$4 peer_name=$5 command=$6 m=() p=() i
    for i in $(seq "$runs"); do
        place mrgt "$files"; mrgt "$mode"; settle mrgt; m+=("$whole")
        memory_at[$files]=$(largest "$memory" "${memory_at[$files]:-0}")
        place mrgt-peer "$files"; p+=("$(peer "$peer_name" "$command")"); settle mrgt-peer
        mv "$work/mrgt-peer" "$work/$peer_name"; same "$peer_name"
        rm -rf "${work:?}/mrgt" "${work:?}/$peer_name" "$work"/data-*
        printf '  run %d: MRGT %s s (OK to completion box %s s), %s %s s\n' "$i" "$whole" "$run" "$peer_name" "${p[-1]}"
    done
    row "$name" "$(best "${m[@]}")" "$(best "${p[@]}")" "$target" "$(pairs m p)"
}

# tmpfs_ready NAME FILES: whether the tmpfs is one and has room for two trees of FILES
# files; if not, the case NAME is skipped.
tmpfs_ready() {
    local room
    if [ "$(stat -f -c %T "$tmpfs" 2>/dev/null)" != tmpfs ]; then
        skip "$1" "$tmpfs is not a tmpfs (TMPFS=DIR names one)"
        return 1
    fi
    if room=$(short_of_room "$tmpfs" "$2"); then
        skip "$1" "$room"
        return 1
    fi
}

# gap: one permanent run of 500,000 files on the tmpfs with loop_gap on MRGT's window.
gap() {
    local probe longest p99 run_gap
    place mrgt 500000
    probe="$work/gap"
    mrgt 0 "$probe"
    echo "  MRGT's window, all its life: $(cat "$probe")"
    longest=$(awk '{ print $2 }' "$probe")
    p99=$(awk '{ print $5 }' "$probe")
    # The pings sent during the run alone (OK pressed to completion box shown).
    run_gap=$(awk -v from="$ok_at" -v to="$done_at" '$1 >= from && $1 <= to { print $2 }' "$probe.trace" | sort -g \
        | awk '{ t[NR] = $1 } END { if (NR) printf "longest %.1f ms, p99 %.1f ms, %d pings", t[NR], t[int(NR * 0.99 + 0.99)], NR }')
    echo "  the run alone (OK to completion box): $run_gap"
    rows+=("$(printf '%-22s longest %s ms, p99 %s ms  goal longest <= 100 ms  %-7s run alone: %s' "gap, tmpfs 500k" \
        "$longest" "$p99" "$([ "$(le "$longest" 100)" = 1 ] && echo met || echo MISSED)" "$run_gap")")
    [ "$(le "$longest" 100)" = 1 ] || missed=1
}

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start; best of $runs"
for case in $cases; do
    echo "== $case"
    slow=0
    case $case in
    tmpfs500k)
        tmpfs_ready "tmpfs 500k permanent" 500000 || continue
        in_folder "$tmpfs"
        compare "tmpfs 500k permanent" 0.8 500000 0 find "$remove_find" ;;
    trash500k)
        tmpfs_ready "tmpfs 500k trash" 500000 || continue
        in_folder "$tmpfs"
        compare "tmpfs 500k trash" 0.8 500000 1 minimal "$minimal_trash" ;;
    gap)
        tmpfs_ready "gap, tmpfs 500k" 500000 || continue
        in_folder "$tmpfs"
        gap ;;
    tmpfs50k)
        tmpfs_ready "tmpfs 50k permanent" 50000 || continue
        in_folder "$tmpfs"
        compare "tmpfs 50k permanent" 1.5 50000 0 find "$remove_find" ;;
    disk)
        for files in $disk_sizes; do
            in_folder "${TMPDIR:-/tmp}"
            label="disk $(size "$files") permanent"
            if room=$(short_of_room "$work" "$files"); then skip "$label" "$room"; continue; fi
            echo "-- $files files"
            compare "$label" 0.8 "$files" 0 find "$remove_find"
            rm -rf "$work"
        done ;;
    fuse)
        if [ ! -x "$build/bench/slowfs" ] || [ ! -c /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
            skip "fuse 20k permanent" "no slowfs, /dev/fuse or fusermount3 (scripts/setup.sh installs fuse3 and libfuse3-dev)"
            continue
        fi
        in_folder "${TMPDIR:-/tmp}"
        slow=1
        compare "fuse 20k permanent" 0.4 20000 0 find "$remove_find" ;;
    *)
        fail "no case $case (tmpfs500k trash500k gap tmpfs50k disk fuse)" ;;
    esac
    rm -rf "$work"
done
echo "machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"

for files in 50000 1000000; do
    limit=$([ "$files" = 50000 ] && echo 120 || echo 250)
    label="memory at $(size "$files")"
    if [ -z "${memory_at[$files]:-}" ]; then
        rows+=("$(printf '%-22s not measured (no case of %d files ran)' "$label" "$files")")
        continue
    fi
    mb=$(awk -v k="${memory_at[$files]}" 'BEGIN { printf "%.1f", k / 1024 }')
    rows+=("$(printf '%-22s %9s MB                goal <= %s MB  %s' "$label" "$mb" "$limit" \
        "$([ "$(le "$mb" "$limit")" = 1 ] && echo met || echo MISSED)")")
    [ "$(le "$mb" "$limit")" = 1 ] || missed=1
done

echo
echo "MRGT start to exit beside its peer, best of $runs (seconds), the ratio of the bests, each pair:"
printf '%-22s %9s %9s %6s  %-8s %-7s %s\n' case MRGT peer ratio goal "" "pairs (MRGT, peer)"
printf '%s\n' "${rows[@]}"
if [ "$missed" = 1 ] && [ "${GOALS:-}" = strict ]; then
    exit 1
fi
