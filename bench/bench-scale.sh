#!/usr/bin/env bash
# The whole program as the trees grow: the real MRGT in permanent mode, log on, keep list
# "jpg", on generated trees of 50,000 and 1,000,000 files (50 files a folder; Thumbs.db,
# index.html and the like repeat across folders), beside the find pair on an identical tree,
# the two alternating, best of RUNS. For each size: MRGT's time against find's, its peak
# memory (/usr/bin/time -f %M, the largest of the runs) and its time per file; then the time
# per file of the largest size over that of the smallest. Goals: peak memory at most 120 MB
# at 50,000 files and 250 MB at 1,000,000; time per file at 1,000,000 within 1.15x of that
# at 50,000; MRGT at or below find's time at every size. The script says which goals are not
# met, and fails then when GOALS=strict.
#   bench/bench-scale.sh [BUILD] ; SIZES="50000 1000000" RUNS=3 GOALS=strict
# A tree of 1,000,000 files takes about 5 GB in the temp folder and a few minutes to make;
# the script checks the free space first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [ -z "${BENCH_PROGRAM_DISPLAY:-}" ]; then
    BENCH_PROGRAM_DISPLAY=1 exec "$here/../tests/with-xvfb.sh" "$0" "$build"
fi
sizes=${SIZES:-50000 1000000}
runs=${RUNS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/program-lib.sh"

# Two trees live at once (MRGT's and the peer's).
largest_size=$(largest $sizes)
if room=$(short_of_room "$work" "$largest_size"); then fail "$room"; fi

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
declare -A per_file peak ratio_find
missed=0
for files in $sizes; do
    folders=$((files / 50))
    m_run=(); m_whole=(); m_cpu=(); m_run_cpu=(); f_run=(); f_cpu=(); memories=()
    for _ in $(seq "$runs"); do
        tree mrgt "$files" "$folders"; mrgt 0; m_run+=("$run"); m_whole+=("$whole"); m_cpu+=("$cpu"); m_run_cpu+=("$run_cpu"); memories+=("$memory")
        tree mrgt-peer "$files" "$folders"; f_run+=("$(peer find "$remove_find")")
        f_cpu+=("$(awk '{ printf "%.2f", $1 + $2 }' "$work/peer-cpu")")
        mv "$work/mrgt-peer" "$work/find"; same find
        rm -rf "$work"/mrgt "$work"/find "$work"/data-*
    done
    best_run=$(best "${m_run[@]}")
    best_find=$(best "${f_run[@]}")
    peak[$files]=$(awk -v k="$(largest "${memories[@]}")" 'BEGIN { printf "%.1f", k / 1024 }')
    per_file[$files]=$(awk -v s="$best_run" -v n="$files" 'BEGIN { printf "%.2f", s * 1e6 / n }')
    ratio_find[$files]=$(ratio "$best_run" "$best_find")
    echo "$files files in $folders folders; best of $runs (each run's ratio after it):"
    printf '  MRGT run (OK to completion box): %8.3f s   start to exit %8.3f s\n' "$best_run" "$(best "${m_whole[@]}")"
    printf '  find -delete (two passes):       %8.3f s\n' "$best_find"
    printf '  MRGT run / find:                 %8s   runs:%s\n' "${ratio_find[$files]}" "$(ratios m_run f_run)"
    printf '  MRGT start to exit / find:       %8s\n' "$(ratio "$(best "${m_whole[@]}")" "$best_find")"
    # Processor time is what the two do themselves; wall time also holds the disk's waits.
    printf '  processor time, MRGT / find:     %8s   runs (s): MRGT %s, find %s\n' \
        "$(ratio "$(best "${m_cpu[@]}")" "$(best "${f_cpu[@]}")")" "${m_cpu[*]}" "${f_cpu[*]}"
    printf '  the same, MRGT'"'"'s run alone:        %8s   runs (s): MRGT %s\n' \
        "$(ratio "$(best "${m_run_cpu[@]}")" "$(best "${f_cpu[@]}")")" "${m_run_cpu[*]}"
    printf '  MRGT time per file:              %8s us\n' "${per_file[$files]}"
    printf '  MRGT peak memory:                %8s MB   runs: %s KiB\n' "${peak[$files]}" "${memories[*]}"
done
echo "machine: load average $(cut -d' ' -f1-3 /proc/loadavg) at the end"

echo "goals:"
for files in $sizes; do
    limit=$([ "$files" -le 50000 ] && echo 120 || echo 250)
    goal "peak memory at $files files ${peak[$files]} MB <= $limit MB" "$(le "${peak[$files]}" "$limit")"
    goal "MRGT / find at $files files ${ratio_find[$files]} <= 1.00" "$(le "${ratio_find[$files]}" 1.00)"
done
smallest_size=$(best $sizes)
if [ "$smallest_size" != "$largest_size" ]; then
    scale=$(ratio "${per_file[$largest_size]}" "${per_file[$smallest_size]}")
    goal "time per file at $largest_size over $smallest_size files $scale <= 1.15" "$(le "$scale" 1.15)"
fi
if [ "$missed" = 1 ] && [ "${GOALS:-}" = strict ]; then
    exit 1
fi
