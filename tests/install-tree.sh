#!/usr/bin/env bash
# The installed layout, as `make install` makes it: `cmake --install` into a prefix whose
# path holds blanks and shell characters puts every file in place with its mode, the
# desktop entries are valid, the application entry starts the installed program with the
# folders it is given, the icons have their sizes and match the drawing, and the English
# module is the built one.
# Usage: install-tree.sh BUILD_DIR ENGLISH_MODULE ICON_SVG   (on an X server: with-xvfb.sh)
set -euo pipefail

build=$1
english_module=$2
icon_svg=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# Blanks, a quote, a dollar sign and parentheses: each needs quoting in an Exec key.
prefix="$tmp/Marrow gate's \$HOME (test)"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 \
  || { cat "$tmp/install.log" >&2; fail "cmake --install into \"$prefix\" failed"; }

# Every file in place, and nothing else.
expected="bin/MRGT
bin/marrowgate-cli
share/applications/marrowgate.desktop
share/bash-completion/completions/marrowgate-cli
share/doc/marrowgate-cli/changelog.Debian.gz
share/doc/marrowgate-cli/copyright
share/doc/marrowgate/changelog.Debian.gz
share/doc/marrowgate/copyright
share/fish/vendor_completions.d/marrowgate-cli.fish
share/icons/hicolor/128x128/apps/marrowgate.png
share/icons/hicolor/256x256/apps/marrowgate.png
share/icons/hicolor/48x48/apps/marrowgate.png
share/icons/hicolor/scalable/apps/marrowgate.svg
share/kio/servicemenus/marrowgate.desktop
share/man/man1/MRGT.1.gz
share/man/man1/marrowgate-cli.1.gz
share/marrowgate/MRGT.ENU
share/metainfo/example.marrowgate.Marrowgate.metainfo.xml
share/zsh/vendor-completions/_marrowgate-cli"
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "installed files differ from the expected layout:
$(diff <(echo "$expected") <(echo "$actual") || true)"

# Modes: the program and the KDE service menu (KDE 6 reads one outside the system
# folders only when it is executable) are executable; the rest is read-only data.
mode() { stat -c %a "$prefix/$1"; }
for file in bin/MRGT bin/marrowgate-cli share/kio/servicemenus/marrowgate.desktop; do
  [ "$(mode "$file")" = 755 ] || fail "$file has mode $(mode "$file"), not 755"
done
for file in share/applications/marrowgate.desktop share/marrowgate/MRGT.ENU \
            share/man/man1/marrowgate-cli.1.gz share/bash-completion/completions/marrowgate-cli \
            share/icons/hicolor/48x48/apps/marrowgate.png share/icons/hicolor/scalable/apps/marrowgate.svg; do
  [ "$(mode "$file")" = 644 ] || fail "$file has mode $(mode "$file"), not 644"
done

cmp -s "$english_module" "$prefix/share/marrowgate/MRGT.ENU" \
  || fail "the installed MRGT.ENU is not the built English module $english_module"

missing=$(ldd "$prefix/bin/MRGT" "$prefix/bin/marrowgate-cli" | grep 'not found' || true)
[ -z "$missing" ] || fail "the installed programs lack libraries: $missing"

# The installed command-line tool: English from the installed module for a user whose
# language is not Japanese, the installed layout's log and undo record, no display needed;
# its manual page and its completion.
cli_home="$tmp/cli home"
mkdir -p "$cli_home/tree/sub" && mkdir -m 700 "$cli_home/runtime"
echo x >"$cli_home/tree/sub/a.txt"
echo x >"$cli_home/tree/b.jpg"
run_cli() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES LANG=C.UTF-8 HOME="$cli_home" \
    XDG_CONFIG_HOME="$cli_home/config" XDG_STATE_HOME="$cli_home/state" XDG_DATA_HOME="$cli_home/data" \
    XDG_RUNTIME_DIR="$cli_home/runtime" "$prefix/bin/marrowgate-cli" "$@"
}
run_cli --help | head -n 1 | grep -qx 'Usage: marrowgate-cli \[OPTIONS\] FOLDER\.\.\.' \
  || fail "the installed marrowgate-cli --help is not in English: $(run_cli --help 2>&1 | head -n 1)"
run_cli -y -k jpg "$cli_home/tree" >"$tmp/cli.out" 2>&1 || fail "the installed marrowgate-cli failed: $(cat "$tmp/cli.out")"
[ ! -e "$cli_home/tree/sub" ] && [ -f "$cli_home/tree/b.jpg" ] || fail "the installed marrowgate-cli did not clean its tree"
grep -q "Deleted: $cli_home/tree/sub/a.txt" "$cli_home/state/marrowgate/mrgt_log.txt" \
  || fail "the installed marrowgate-cli did not log in \$XDG_STATE_HOME/marrowgate"
ls "$cli_home/state/marrowgate/mrgt_undo/"run-*.txt >/dev/null 2>&1 || fail "no undo record beside the log"
run_cli --undo -y -q || fail "the installed marrowgate-cli --undo failed"
[ -f "$cli_home/tree/sub/a.txt" ] || fail "the undo did not put the file back"
zcat "$prefix/share/man/man1/marrowgate-cli.1.gz" | grep -q '^\.TH MARROWGATE-CLI 1 .*Marrowgate [0-9]' \
  || fail "the manual page has no title line with the version"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/marrowgate-cli.1.gz" 2>&1 | grep -q 'EXIT STATUS' \
    || fail "man cannot show the installed manual page"
fi
completion=$(bash -c 'source "$1"; complete -p marrowgate-cli' _ "$prefix/share/bash-completion/completions/marrowgate-cli") \
  || fail "the bash completion does not load"
[ "$completion" = "complete -F _marrowgate_cli marrowgate-cli" ] || fail "the completion registers \"$completion\""
words=$(bash -c 'source "$1"; COMP_WORDS=(marrowgate-cli --dr); COMP_CWORD=1; _marrowgate_cli; echo "${COMPREPLY[*]}"' \
  _ "$prefix/share/bash-completion/completions/marrowgate-cli")
[ "$words" = "--dry-run" ] || fail "completing --dr gives \"$words\""
zcat "$prefix/share/man/man1/MRGT.1.gz" | grep -q '^\.TH MRGT 1 .*Marrowgate [0-9]' \
  || fail "MRGT's manual page has no title line with the version"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/MRGT.1.gz" >"$tmp/MRGT.txt" 2>&1 || fail "man cannot show MRGT's page"
  for section in 'COMMAND LINE' UNDO FILES settings.ini mrgt_log.txt mrgt_undo.txt; do
    grep -q "$section" "$tmp/MRGT.txt" || fail "MRGT's manual page says nothing of $section"
  done
fi
# zsh and fish: the completion files load, and complete the tool's options.
if command -v fish >/dev/null; then
  words=$(fish --no-config -c 'source $argv[1]; complete -C"marrowgate-cli --dr"' \
    "$prefix/share/fish/vendor_completions.d/marrowgate-cli.fish" | cut -f1)
  [ "$words" = "--dry-run" ] || fail "fish completes --dr as \"$words\""
fi
if command -v zsh >/dev/null; then
  zsh -n "$prefix/share/zsh/vendor-completions/_marrowgate-cli" || fail "the zsh completion does not parse"
  head -n 1 "$prefix/share/zsh/vendor-completions/_marrowgate-cli" | grep -qx '#compdef marrowgate-cli' \
    || fail "the zsh completion does not name marrowgate-cli"
fi

# The icon at each size, rendered from the drawing (a committed PNG left behind after the
# SVG changed shows here; scripts/make-icon.sh renders them again).
for size in 48 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/marrowgate.png"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] \
    || fail "$png is $(identify -format '%wx%h' "$png"), not ${size}x${size}"
  rsvg-convert --width "$size" --height "$size" "$icon_svg" --output "$tmp/rendered-$size.png"
  # Root mean square error, 0 (same) to 1; renderer versions differ only in the edges.
  error=$(compare -metric RMSE "$png" "$tmp/rendered-$size.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/')
  awk -v e="$error" 'BEGIN { exit !(e < 0.02) }' \
    || fail "the ${size} px icon does not match $icon_svg (RMSE $error): run scripts/make-icon.sh"
done
cmp -s "$icon_svg" "$prefix/share/icons/hicolor/scalable/apps/marrowgate.svg" \
  || fail "the installed SVG icon is not $icon_svg"

app_entry="$prefix/share/applications/marrowgate.desktop"
service_menu="$prefix/share/kio/servicemenus/marrowgate.desktop"
key() { grep -E "^$2=" "$1" | head -n 1 | cut -d= -f2-; }

# The application entry: valid, the icon by its theme name, no folder type (which would
# make it the default opener of folders where no file manager is installed).
report=$(desktop-file-validate "$app_entry" 2>&1) || fail "desktop-file-validate rejects $app_entry:
$report"
[ -z "$report" ] || fail "desktop-file-validate warns about $app_entry:
$report"
[ "$(key "$app_entry" Icon)" = marrowgate ] || fail "Icon is \"$(key "$app_entry" Icon)\", not marrowgate"
! grep -q '^MimeType=' "$app_entry" || fail "the application entry declares MimeType: $(key "$app_entry" MimeType)"
case $(key "$app_entry" Exec) in
  *' %F') ;;
  *) fail "Exec does not end in %F (folders dropped on the icon): $(key "$app_entry" Exec)" ;;
esac

# The service menu: desktop-file-validate knows no KDE service keys; every other check of
# its must pass.
report=$(desktop-file-validate "$service_menu" 2>&1 \
  | grep -v -e 'key "MimeType" is present in group "Desktop Entry", but the type is "Service"' \
            -e 'key "Actions" is present in group "Desktop Entry", but the type is "Service"' || true)
[ -z "$report" ] || fail "desktop-file-validate finds faults in $service_menu:
$report"
[ "$(key "$service_menu" Type)" = Service ] || fail "the service menu's Type is not Service"
[ "$(key "$service_menu" MimeType)" = 'inode/directory;' ] || fail "the service menu is not for folders"
[ "$(key "$service_menu" Name)" = Marrowgate ] || fail "the service menu's own Name is not Marrowgate"
grep -qxF 'Name=Clean with Marrowgate' "$service_menu" || fail "no \"Clean with Marrowgate\" action"
grep -qxF 'Name[ja]=Marrowgate で整理' "$service_menu" || fail "no Japanese action name"
[ "$(key "$service_menu" Exec)" = "$(key "$app_entry" Exec)" ] \
  || fail "the service menu starts \"$(key "$service_menu" Exec)\", the application entry \"$(key "$app_entry" Exec)\""

# The entry starts the installed program with the folders it is given, as a launcher does
# with folders dropped on the icon (GLib reads the Exec key the way desktops do).
runtime="$tmp/runtime"
mkdir -m 700 "$runtime"
folder="$tmp/a folder; with \$(blanks)"
mkdir "$folder"
echo keep >"$folder/notes.txt"
XDG_RUNTIME_DIR=$runtime XDG_DATA_HOME=$tmp/data gio launch "$app_entry" "$folder" \
  || fail "gio cannot launch $app_entry"
for _ in $(seq 300); do
  for process in /proc/[0-9]*; do
    if [ "$(readlink "$process/exe" 2>/dev/null)" = "$prefix/bin/MRGT" ]; then
      program_pid=${process#/proc/}
      break 2
    fi
  done
  sleep 0.1
done
[ -n "$program_pid" ] || fail "launching the entry did not start $prefix/bin/MRGT"
arguments=$(tr '\0' '\n' <"/proc/$program_pid/cmdline" | tail -n +2)
[ "$arguments" = "$folder" ] || fail "the program got the arguments \"$arguments\", not \"$folder\""

# Shown: its window (the confirmation of the folder's run) on the X server. The box is
# never answered, so nothing in the folder is touched.
window=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$program_pid" --name . 2>/dev/null | head -n 1 || true)
[ -n "$window" ] || fail "the installed program started from its entry shows no window"
kill "$program_pid"
program_pid=
[ -f "$folder/notes.txt" ] || fail "the folder was changed although its run was never confirmed"

echo "install tree in \"$prefix\": files, modes, entries, icons and the started program as expected"
