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
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-program.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$here/program-lib.sh"

empty_folders="find mrgt-peer -depth -type d -empty -delete"
trash_put="find mrgt-peer -type f ! -iname '*.jpg' -print0 | xargs -0 -r trash-put && $empty_folders"
gio_trash="find mrgt-peer -type f ! -iname '*.jpg' -print0 | xargs -0 -r gio trash && $empty_folders"

p_run=(); p_whole=(); p_find=(); t_run=(); t_whole=(); t_put=(); t_gio=(); t_min=(); memories=()
for _ in $(seq "$runs"); do
    tree mrgt "$files" "$folders"; mrgt 0; p_run+=("$run"); p_whole+=("$whole"); memories+=("$memory")
    tree mrgt-peer "$files" "$folders"; p_find+=("$(peer find "$remove_find")"); mv "$work/mrgt-peer" "$work/find"; same find

    tree mrgt "$files" "$folders"; mrgt 1; t_run+=("$run"); t_whole+=("$whole"); memories+=("$memory")
    tree mrgt-peer "$files" "$folders"; t_put+=("$(peer trash-put "$trash_put")"); mv "$work/mrgt-peer" "$work/trash-put"; same trash-put
    tree mrgt-peer "$files" "$folders"; t_gio+=("$(peer gio "$gio_trash")"); mv "$work/mrgt-peer" "$work/gio"; same gio
    tree mrgt-peer "$files" "$folders"; t_min+=("$(peer minimal "$minimal_trash")"); mv "$work/mrgt-peer" "$work/minimal"; same minimal
    rm -rf "$work"/mrgt "$work"/find "$work"/trash-put "$work"/gio "$work"/minimal "$work"/data-*
done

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
