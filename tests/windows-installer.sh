#!/usr/bin/env bash
# The installer as a user runs it, in a fresh Wine prefix of its own, on a private X server:
#   1. a silent install in Japanese: the programs, the Start-menu and "Send to" entries, the
#      folder menu's entry 「Marrowgate で空にする」 and the uninstaller's entry in Apps, all
#      for this user; no English module;
#   2. MRGT started through the "Send to" entry with a folder, as Explorer gives it, from the
#      installed place with nothing on the DLL search path but that place: it cleans the
#      folder, and keeps settings.ini (CR LF line ends) and its log in its own folder, which
#      is the user's;
#   3. installed again in English over it: the English module and the English menu entry;
#      the folder menu's command cleans a folder;
#   4. the silent uninstall leaves no file, no entry and no registry key behind.
#   windows-installer.sh BUILD_FOLDER INSTALLER
set -euo pipefail
build=$(cd "$1" && pwd)
installer=$2
root=$(cd "$(dirname "$0")/.." && pwd)
: "${MRGT_WINDOWS_QT:?MRGT_WINDOWS_QT names the Qt for Windows}"
[ -n "${DISPLAY_FOR_TEST:-}" ] || exec env DISPLAY_FOR_TEST=1 "$root/tests/with-xvfb.sh" "$0" "$@"
test_name=windows-installer
MRGT_WINE_PREFIX=$build/wine-installer
export MRGT_WINE_PREFIX MRGT_WINDOWS_QT
. "$root/tests/windows-package.sh"
rm -rf "$MRGT_WINE_PREFIX"
mkdir -p "$MRGT_WINE_PREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init >/dev/null 2>&1
wineserver -w
drive=$MRGT_WINE_PREFIX/drive_c
work=$drive/mrgt-installer-test
mkdir -p "$work"
cd "$work"
version=$(basename "$installer" | sed -n 's/^Marrowgate-\(.*\)-win64-setup\.exe$/\1/p')
[ -n "$version" ] || fail "the installer's name $installer holds no version"

# The user's files, but for temporary ones, as the uninstall must leave them.
user_files() { (cd "$drive/users" && find . -path '*/Temp' -prune -o -print | sort); }
before=$(user_files)

# registry KEY: the key and its values as `reg export` writes them (UTF-16 made UTF-8).
registry() {
    local file=$work/export.reg
    rm -f "$file"
    wine reg export "$1" "$(dos "$file")" >/dev/null 2>&1 || return 1
    iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
}
uninstall_key='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marrowgate'
menu_key='HKEY_CURRENT_USER\Software\Classes\Directory\shell\Marrowgate'

# --- 1. installed in Japanese ----------------------------------------------------------------
wine "$installer" /S /LANG=ja >/dev/null 2>&1 || fail "the silent install failed"
wineserver -w
place=$(ls -d "$drive"/users/*/AppData/Local/Programs/Marrowgate 2>/dev/null) \
    || fail "nothing installed in %LOCALAPPDATA%\\Programs\\Marrowgate"
roaming=$(dirname "$(dirname "$(dirname "$place")")")/Roaming
local_data=$(dirname "$(dirname "$place")")
for file in MRGT.exe marrowgate-cli.exe Uninstall.exe Qt6Core.dll Qt6Widgets.dll libstdc++-6.dll \
            platforms/qwindows.dll styles/qwindowsvistastyle.dll translations/qtbase_ja.qm; do
    [ -f "$place/$file" ] || fail "$file is not installed"
done
[ ! -e "$place/MRGT.ENU" ] || fail "the English module is installed for a Japanese install"
sendto=$roaming/Microsoft/Windows/SendTo/Marrowgate.lnk
startmenu="$roaming/Microsoft/Windows/Start Menu/Programs/Marrowgate.lnk"
for link in "$sendto" "$startmenu"; do
    [ -f "$link" ] || fail "no shortcut $link"
    grep -aqF 'Programs\Marrowgate\MRGT.exe' "$link" || fail "$link does not name the installed MRGT.exe"
done

apps=$(registry "$uninstall_key") || fail "no entry in Apps ($uninstall_key)"
place_dos=$(dos "$place")
place_reg=${place_dos//\\/\\\\}
for value in '"DisplayName"="Marrowgate"' "\"DisplayVersion\"=\"$version\"" '"Publisher"="Marrowgate developers"' \
             "\"DisplayIcon\"=\"\\\"$place_reg\\\\MRGT.exe\\\",0\"" \
             "\"UninstallString\"=\"\\\"$place_reg\\\\Uninstall.exe\\\"\"" \
             "\"QuietUninstallString\"=\"\\\"$place_reg\\\\Uninstall.exe\\\" /S\""; do
    grep -qxF "$value" <<<"$apps" || fail "the entry in Apps lacks $value: $apps"
done
size=$(sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)$/\1/p' <<<"$apps")
[ -n "$size" ] && [ $((16#$size)) -ge $(( $(du -sk "$place" | cut -f1) * 9 / 10 )) ] \
    || fail "the entry in Apps gives no size near the installed $(du -sk "$place" | cut -f1) KiB: $size"
menu=$(registry "$menu_key") || fail "no entry in the folder menu ($menu_key)"
grep -qxF '@="Marrowgate で空にする"' <<<"$menu" || fail "the folder menu's entry is not Japanese: $menu"
grep -qxF "@=\"\\\"$place_reg\\\\MRGT.exe\\\" \\\"%1\\\"\"" <<<"$menu" \
    || fail "the folder menu's command does not start the installed MRGT.exe with the folder: $menu"

version_said=$(wine "$place_dos\\marrowgate-cli.exe" --version 2>&1 | tr -d '\r') \
    || fail "marrowgate-cli.exe does not run from the installed place: $version_said"
[ "$version_said" = "marrowgate-cli $version" ] || fail "marrowgate-cli.exe --version says '$version_said'"

# --- 2. "Send to" ----------------------------------------------------------------------------
# Explorer starts the shortcut's program with the chosen folder as its argument.
sample_folder "$work/send to"
start_window wine start /unix "$sendto" "$(dos "$work/send to")"
answer "$work/send to" Return
cleaned "$work/send to"
crlf_only "$place/settings.ini" || fail "settings.ini is not in the installed place, or has lines without CR LF"
grep -q 'notes.txt' "$place/mrgt_log.txt" || fail "the log in the installed place does not name the file"
[ ! -e "$roaming/Marrowgate" ] && [ ! -e "$local_data/Marrowgate" ] \
    || fail "the program kept files in the user's AppData although its own folder is the user's"

# --- 3. English over it, and the folder menu ----------------------------------------------------
wine "$installer" /S /LANG=en >/dev/null 2>&1 || fail "the silent install in English failed"
wineserver -w
[ -f "$place/MRGT.ENU" ] || fail "the English module is not installed for an English install"
menu=$(registry "$menu_key") || fail "no entry in the folder menu after the English install"
grep -qxF '@="Empty with Marrowgate"' <<<"$menu" || fail "the folder menu's entry is not English: $menu"
# The menu's command, as Explorer runs it: the folder in place of %1.
command_line=$(sed -n 's/^@="\\"\(.*\)\\" \\"%1\\""$/\1/p' <<<"$(grep -v '^\[' <<<"$(registry "$menu_key\\command")")")
program=${command_line//\\\\/\\}
[ -n "$program" ] || fail "the folder menu's command is not '\"PROGRAM\" \"%1\"'"
sample_folder "$work/folder menu"
start_window wine "$program" "$(dos "$work/folder menu")"
answer "$work/folder menu" Return
cleaned "$work/folder menu"

# --- 4. uninstalled --------------------------------------------------------------------------
# The uninstaller copies itself to the temporary folder and runs from there: every process of
# the prefix is waited for.
wine "$place_dos\\Uninstall.exe" /S >/dev/null 2>&1 || fail "the silent uninstall failed"
wineserver -w
[ ! -e "$place" ] || fail "the installed folder is still there: $(ls -A "$place")"
[ ! -e "$sendto" ] && [ ! -e "$startmenu" ] || fail "a shortcut is still there"
! registry "$uninstall_key" >/dev/null || fail "the entry in Apps is still there"
! registry "$menu_key" >/dev/null || fail "the folder menu's entry is still there"
! grep -il marrowgate "$MRGT_WINE_PREFIX"/*.reg || fail "the registry still names Marrowgate (above)"
after=$(user_files)
[ "$before" = "$after" ] || fail "the user's files differ from before the install: $(diff <(echo "$before") <(echo "$after") || true)"
echo "windows-installer: installs for the user in Japanese and English, cleans a folder given by \"Send to\" and the folder menu, and uninstalls without a trace"
