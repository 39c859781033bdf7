# What the benchmarks of the whole program share (sourced by bench-program.sh,
# bench-scale.sh and bench-cleanup.sh, which set build and work first). The real MRGT is
# copied into a program folder with its settings.ini (keep list "jpg", log on) and started
# with a generated tree on its command line, on the private Xvfb of the calling script; its
# two boxes are answered as soon as they show.

for tool in xdotool /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$(basename "$0"): $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

now() { date +%s%N; }
fail() { echo "$(basename "$0"): $1"; cat "$work/stderr" 2>/dev/null; exit 1; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
best() { printf '%s\n' "$@" | sort -g | head -n1; }
largest() { printf '%s\n' "$@" | sort -g | tail -n1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# ratios A B: the ratio of each run's pair, measured side by side (the disk's speed drifts
# from run to run more than between the two of a pair).
ratios() {
    local -n a=$1 b=$2
    local i out=""
    for i in "${!a[@]}"; do out+=" $(ratio "${a[$i]}" "${b[$i]}")"; done
    echo "$out"
}

# shown_at TITLE FILE SECONDS: in the background (its process id in waiter), waits for the
# box, woken by the X server rather than polling it, which would take time from MRGT; then
# writes the box's id and the time it came to FILE.
shown_at() {
    ( window=$("$build/bench/wait_window" "$1" "$3") && echo "$window $(now)" >"$2" ) &
    waiter=$!
}

# press WINDOW [KEY...]: the keys (Return by default) in the box, and again if they were
# lost while the box came up.
press() {
    local wait window=$1
    shift
    local keys=("$@")
    [ $# -gt 0 ] || keys=(Return)
    while xdotool getwindowname "$window" >/dev/null 2>&1; do
        xdotool windowfocus --sync "$window" key "${keys[@]}" 2>/dev/null || true
        for wait in $(seq 40); do
            xdotool getwindowname "$window" >/dev/null 2>&1 || return 0
            sleep 0.05
        done
    done
}

# cpu_of PID: the processor seconds (user and system) the process has used so far.
cpu_of() {
    awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / tick }' "/proc/$1/stat"
}

# tree NAME FILES FOLDERS: a fresh generated tree, the same for every name.
tree() {
    rm -rf "${work:?}/$1"
    "$build/bench/make_tree" "$work/$1" "$2" "$3" >/dev/null
    sync
}

# mrgt RECYCLE [PROBE]: the program on the tree "mrgt" with UseRecycleBin=RECYCLE; sets run
# (OK pressed to completion box shown), whole (start to exit), memory (peak, KiB), cpu (user
# and system seconds, start to exit), run_cpu (those of the run alone: OK pressed to
# completion box shown, without the start and the preview), and ok_at and done_at (the
# times, in ns, OK was pressed and the completion box came). With PROBE, loop_gap pings the
# main window from the time it shows to the end and writes its summary to PROBE and each
# ping to PROBE.trace.
mrgt() {
    local app="$work/app" data="$work/data-mrgt" start end pid program cpu_ok window waiter prober _
    rm -rf "$app" "$data" "$work/run"
    mkdir -p "$app" "$data" "$work/run"
    chmod 700 "$work/run"
    cp "$build/MRGT" "$app/MRGT"
    printf '[Settings]\nExcludeExtensions=jpg\nDeleteSmallImage=0\nUseRecycleBin=%s\nEnableLog=1\n' "$1" >"$app/settings.ini"
    shown_at "確認" "$work/confirm" 60
    start=$(now)
    XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$data" /usr/bin/time -f '%M %U %S' -o "$work/memory" \
        "$app/MRGT" "$work/mrgt" >/dev/null 2>"$work/stderr" &
    pid=$!
    if [ -n "${2:-}" ]; then
        for _ in $(seq 500); do program=$(pgrep -P "$pid" -x MRGT) && break; sleep 0.01; done
        [ -n "$program" ] || fail "MRGT did not start"
        "$build/bench/loop_gap" --pid "$program" --trace "$2.trace" >"$2" &
        prober=$!
    fi
    wait $waiter || fail "no confirmation box"
    read -r window _ <"$work/confirm"
    program=$(pgrep -P "$pid" -x MRGT) || fail "MRGT is not running"
    shown_at "完了" "$work/done" 3600
    cpu_ok=$(cpu_of "$program")
    ok_at=$(now)
    # Deleting for good, the confirmation's default button is Cancel: Tab goes to OK.
    if [ "$1" = 0 ]; then press "$window" Tab Return; else press "$window"; fi
    wait $waiter || fail "no completion box"
    run_cpu=$(awk -v a="$(cpu_of "$program")" -v b="$cpu_ok" 'BEGIN { printf "%.2f", a - b }')
    read -r window done_at <"$work/done"
    press "$window"
    wait $pid || fail "MRGT ended with $?"
    end=$(now)
    if [ -n "${2:-}" ]; then
        # The window is gone with the program; the probe has seen it go, or stops now.
        kill "$prober" 2>/dev/null || true
        wait "$prober" || fail "loop_gap found no window of MRGT"
    fi
    run=$(seconds $((done_at - ok_at)))
    whole=$(seconds $((end - start)))
    memory=$(tail -n1 "$work/memory" | awk '{ print $1 }')
    cpu=$(tail -n1 "$work/memory" | awk '{ printf "%.2f", $2 + $3 }')
    [ -s "$app/mrgt_log.txt" ] || fail "no log file"
}

# peer NAME COMMAND: the command's wall time on the tree NAME, with its own trash; its
# user and system seconds go to the file $work/peer-cpu.
peer() {
    local name=$1 start end
    shift
    rm -rf "$work/data-$name"
    mkdir -p "$work/data-$name"
    start=$(now)
    (cd "$work" && XDG_DATA_HOME="$work/data-$name" /usr/bin/time -f '%U %S' -o "$work/peer-cpu" sh -c "$1" >/dev/null 2>&1)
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

# short_of_room DIR FILES: says so, and succeeds, when DIR has no room for two trees of
# FILES files (a file takes a 4 KiB block and an inode).
short_of_room() {
    local need=$(($2 * 2 * 5)) free
    free=$(df -Pk "$1" | awk 'NR == 2 { print $4 }')
    [ "$free" -le "$need" ] || return 1
    echo "$((need / 1024 / 1024)) GB needed in $1, $((free / 1024 / 1024)) GB free"
}

# goal TEXT OK: the goal's line, and whether it is met (missed=1 when not).
goal() {
    if [ "$2" = 1 ]; then echo "  met:     $1"; else echo "  NOT MET: $1"; missed=1; fi
}
le() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a <= b) }' && echo 1 || echo 0; }

# The find pair that does what a permanent run does, on the tree "mrgt-peer".
remove_find="find mrgt-peer -type f ! -iname '*.jpg' -delete && find mrgt-peer -depth -type d -empty -delete"
# The least any trash can do (reserve each record with O_EXCL, rename the file in), then the
# empty folders go: what a trash run does, on the tree "mrgt-peer" with its own trash.
minimal_trash="'$build/bench/trash_minimal' mrgt-peer \"\$XDG_DATA_HOME/Trash\" >/dev/null && find mrgt-peer -depth -type d -empty -delete"
