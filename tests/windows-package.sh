# What the tests of the packaged program share (windows-zip.sh, windows-installer.sh); sourced.
# The program runs under Wine with nothing on the DLL search path but its own folder, so a
# DLL missing from the package makes it fail; its windows show on the X server of $DISPLAY.
#   needs: root (the source folder), MRGT_WINE_PREFIX, MRGT_WINDOWS_QT, test_name
# winemenubuilder is off: it would copy Start-menu entries into the Unix desktop's menus.
export WINEPREFIX=$MRGT_WINE_PREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEPATH=
export MRGT_WINE_OWN_DLLS_ONLY=1

fail() { echo "$test_name: $*" >&2; exit 1; }

# dos PATH: the Windows name of a path under the prefix's drive_c.
dos() { printf 'C:%s' "${1#"$WINEPREFIX/drive_c"}" | tr / '\\'; }

# start_window COMMAND...: runs the wine command in the background until a window of the
# program shows. The first window of a new prefix on a display can fail to be made (Wine sets
# up its desktop meanwhile): the prefix's processes are ended and the command runs again, up
# to three times.
start_window() {
    local attempt
    for attempt in 1 2 3; do
        "$@" >/dev/null 2>&1 &
        timeout 60 xdotool search --sync --onlyvisible --name Marrowgate >/dev/null 2>&1 && return 0
        echo "$test_name: no window after attempt $attempt" >&2
        wineserver -k || true
        wait || true
    done
    fail "no window of the program: $*"
}

# answer FOLDER KEYS: the program was started on FOLDER. Its confirmation is answered with
# KEYS until notes.txt has gone from FOLDER, its closing box with Return; then the program
# must end by itself (it writes settings.ini as it closes). Fails when it does not.
answer() {
    local folder=$1 keys=$2
    for _ in $(seq 1 90); do
        if [ -e "$folder/notes.txt" ]; then
            xdotool key --clearmodifiers $keys 2>/dev/null || true
        elif xdotool search --onlyvisible --name Marrowgate >/dev/null 2>&1; then
            xdotool key --clearmodifiers Return 2>/dev/null || true
        else
            timeout 60 wineserver -w && { wait || true; return 0; }
            break
        fi
        sleep 1
    done
    wineserver -k
    wait || true
    fail "the program on $folder did not end by itself"
}

# crlf_only FILE: FILE is not empty and every line of it ends in CR LF.
crlf_only() {
    [ -s "$1" ] && [ "$(grep -c $'\r$' "$1")" = "$(wc -l < "$1")" ] \
        && [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ]
}

# sample_folder FOLDER: a folder to clean, notes.txt to go, photo.jpg to stay.
sample_folder() {
    mkdir -p "$1"
    printf 'notes' > "$1/notes.txt"
    printf 'picture' > "$1/photo.jpg"
}

# cleaned FOLDER: notes.txt went, photo.jpg stayed.
cleaned() {
    [ ! -e "$1/notes.txt" ] || fail "notes.txt is still in $1"
    [ -e "$1/photo.jpg" ] || fail "the kept photo.jpg is gone from $1"
}
