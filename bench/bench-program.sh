#!/usr/bin/env bash
# The whole program beside its peers. The real MRGT, copied into a program folder with its
# settings.ini (keep list "jpg", log on), is started with a generated tree (50,000 files in
# 1,000 folders) on its command line, on a private Xvfb; its two boxes are answered as soon
# as they show. Permanent mode runs beside find -delete, trash mode beside trash-put and
# gio trash (files not kept go to the trash, then the empty folders go), each on an
# identical tree with its own trash in the temp folder. Best of RUNS runs each.
#   bench/bench-program.sh [BUILD] ; FILES=N FOLDERS=N RUNS=N for other sizes
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
if [ -z "${BENCH_PROGRAM_DISPLAY:-}" ]; then
    BENCH_PROGRAM_DISPLAY=1 exec "$here/../tests/with-xvfb.sh" "$0" "$build"
fi
files=${FILES:-50000}
folders=${FOLDERS:-1000}
runs=${RUNS:-3}
for tool in xdotool /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench-program: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-program.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
fail() { echo "bench-program: $1"; cat "$work/stderr" 2>/dev/null; exit 1; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
best() { printf '%s\n' "$@" | sort -g | head -n1; }

# shown_at TITLE FILE SECONDS: in the background (its process id in waiter), waits for the
# box, woken by the X server rather than polling it, which would take time from MRGT; then
# writes the box's id and the time it came to FILE.
shown_at() {
    ( window=$("$build/bench/wait_window" "$1" "$3") && echo "$window $(now)" >"$2" ) &
    waiter=$!
}

# press WINDOW: Return in the box, and again if the key was lost while the box came up.
press() {
    local wait
    while xdotool getwindowname "$1" >/dev/null 2>&1; do
        xdotool windowfocus --sync "$1" key Return 2>/dev/null || true
        for wait in $(seq 40); do
            xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
            sleep 0.05
        done
    done
}

# tree NAME: a fresh generated tree, the same for every name.
tree() {
    rm -rf "$work/$1"
    "$build/bench/make_tree" "$work/$1" "$files" "$folders" >/dev/null
    sync
}

# mrgt RECYCLE: the program on the tree "mrgt" with UseRecycleBin=RECYCLE; sets run (OK
# pressed to completion box shown), whole (start to exit) and memory (peak, KiB).
mrgt() {
    local app="$work/app" data="$work/data-mrgt" start ok done end pid window waiter _
    rm -rf "$app" "$data" "$work/run"
    mkdir -p "$app" "$data" "$work/run"
    chmod 700 "$work/run"
    cp "$build/MRGT" "$app/MRGT"
    printf '[Settings]\nExcludeExtensions=jpg\nDeleteSmallImage=0\nUseRecycleBin=%s\nEnableLog=1\n' "$1" >"$app/settings.ini"
    shown_at "確認" "$work/confirm" 60
    start=$(now)
    XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$data" /usr/bin/time -f %M -o "$work/memory" \
        "$app/MRGT" "$work/mrgt" >/dev/null 2>"$work/stderr" &
    pid=$!
    wait $waiter || fail "no confirmation box"
    read -r window _ <"$work/confirm"
    shown_at "完了" "$work/done" 3600
    ok=$(now)
    press "$window"
    wait $waiter || fail "no completion box"
    read -r window done <"$work/done"
    press "$window"
    wait $pid || fail "MRGT ended with $?"
    end=$(now)
    run=$(seconds $((done - ok)))
    whole=$(seconds $((end - start)))
    memory=$(tail -n1 "$work/memory")
    [ -s "$app/mrgt_log.txt" ] || fail "no log file"
}

# peer NAME COMMAND: the command's wall time on the tree NAME, with its own trash.
peer() {
    local name=$1 start end
    shift
    rm -rf "$work/data-$name"
    mkdir -p "$work/data-$name"
    start=$(now)
    (cd "$work" && XDG_DATA_HOME="$work/data-$name" sh -c "$1" >/dev/null 2>&1)
    end=$(now)
    seconds $((end - start))
}

# same NAME: the tree NAME holds what the tree "mrgt" holds, and its trash as many files.
same() {
    local mine theirs
    mine=$(cd "$work/mrgt" 2>/dev/null && find . | sort | md5sum)
    theirs=$(cd "$work/$1" 2>/dev/null && find . | sort | md5sum)
    [ "$mine" = "$theirs" ] || fail "$1 left another tree than MRGT"
    mine=$(find "$work/data-mrgt" -name '*.trashinfo' 2>/dev/null | wc -l)
    theirs=$(find "$work/data-$1" -name '*.trashinfo' 2>/dev/null | wc -l)
    [ "$mine" = "$theirs" ] || fail "$1 trashed $theirs files, MRGT $mine"
}

remove_find="find mrgt-peer -type f ! -iname '*.jpg' -delete && find mrgt-peer -depth -type d -empty -delete"
empty_folders="find mrgt-peer -depth -type d -empty -delete"
trash_put="find mrgt-peer -type f ! -iname '*.jpg' -print0 | xargs -0 -r trash-put && $empty_folders"
gio_trash="find mrgt-peer -type f ! -iname '*.jpg' -print0 | xargs -0 -r gio trash && $empty_folders"
# The least any trash can do: reserve each record with O_EXCL, rename the file in.
minimal_trash="'$build/bench/trash_minimal' mrgt-peer \"\$XDG_DATA_HOME/Trash\" >/dev/null && $empty_folders"

p_run=(); p_whole=(); p_find=(); t_run=(); t_whole=(); t_put=(); t_gio=(); t_min=(); memories=()
for _ in $(seq "$runs"); do
    tree mrgt; mrgt 0; p_run+=("$run"); p_whole+=("$whole"); memories+=("$memory")
    tree mrgt-peer; p_find+=("$(peer find "$remove_find")"); mv "$work/mrgt-peer" "$work/find"; same find

    tree mrgt; mrgt 1; t_run+=("$run"); t_whole+=("$whole"); memories+=("$memory")
    tree mrgt-peer; t_put+=("$(peer trash-put "$trash_put")"); mv "$work/mrgt-peer" "$work/trash-put"; same trash-put
    tree mrgt-peer; t_gio+=("$(peer gio "$gio_trash")"); mv "$work/mrgt-peer" "$work/gio"; same gio
    tree mrgt-peer; t_min+=("$(peer minimal "$minimal_trash")"); mv "$work/mrgt-peer" "$work/minimal"; same minimal
    rm -rf "$work"/mrgt "$work"/find "$work"/trash-put "$work"/gio "$work"/minimal "$work"/data-*
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# ratios A B: the ratio of each run's pair, measured side by side (the disk's speed drifts
# from run to run more than between the two of a pair).
ratios() {
    local -n a=$1 b=$2
    local i out=""
    for i in "${!a[@]}"; do out+=" $(ratio "${a[$i]}" "${b[$i]}")"; done
    echo "$out"
}
echo "$files files in $folders folders, keep list \"jpg\", log on; best of $runs runs (each run's ratio after it)"
echo "permanent:"
printf '  MRGT run (OK to completion box):   %7.3f s\n' "$(best "${p_run[@]}")"
printf '  MRGT start to exit:                %7.3f s\n' "$(best "${p_whole[@]}")"
printf '  find -delete (two passes):         %7.3f s\n' "$(best "${p_find[@]}")"
printf '  MRGT run / find:                   %7s   (target <= 1.00) runs:%s\n' \
    "$(ratio "$(best "${p_run[@]}")" "$(best "${p_find[@]}")")" "$(ratios p_run p_find)"
printf '  MRGT start to exit / find:         %7s\n' "$(ratio "$(best "${p_whole[@]}")" "$(best "${p_find[@]}")")"
echo "trash:"
printf '  MRGT run (OK to completion box):   %7.3f s\n' "$(best "${t_run[@]}")"
printf '  MRGT start to exit:                %7.3f s\n' "$(best "${t_whole[@]}")"
printf '  trash-put, then find -delete:      %7.3f s\n' "$(best "${t_put[@]}")"
printf '  gio trash, then find -delete:      %7.3f s\n' "$(best "${t_gio[@]}")"
printf '  minimal trash loop, then find:     %7.3f s\n' "$(best "${t_min[@]}")"
printf '  MRGT run / minimal trash loop:     %7s   (target <= 1.20) runs:%s\n' \
    "$(ratio "$(best "${t_run[@]}")" "$(best "${t_min[@]}")")" "$(ratios t_run t_min)"
printf '  trash-put / MRGT run:              %7s x faster (target >= 3) runs:%s\n' \
    "$(ratio "$(best "${t_put[@]}")" "$(best "${t_run[@]}")")" "$(ratios t_put t_run)"
printf '  gio trash / MRGT run:              %7s x faster (target >= 3) runs:%s\n' \
    "$(ratio "$(best "${t_gio[@]}")" "$(best "${t_run[@]}")")" "$(ratios t_gio t_run)"
printf '  trash-put, gio / MRGT start to exit: %5s, %s x faster\n' \
    "$(ratio "$(best "${t_put[@]}")" "$(best "${t_whole[@]}")")" "$(ratio "$(best "${t_gio[@]}")" "$(best "${t_whole[@]}")")"
memory=$(printf '%s\n' "${memories[@]}" | sort -g | tail -n1)
printf 'MRGT peak memory (largest run):      %7.1f MB   (target < 150)\n' "$(awk -v k="$memory" 'BEGIN { print k / 1024 }')"
