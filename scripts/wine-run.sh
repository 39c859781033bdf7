#!/bin/sh
# Runs a Windows program under Wine: usable as CMAKE_CROSSCOMPILING_EMULATOR for ctest.
#   MRGT_WINE_PREFIX  the Wine prefix (a private one under the build folder; made on first use)
#   MRGT_WINDOWS_QT   the Qt for Windows whose DLLs the program loads
#   MRGT_WINE_OWN_DLLS_ONLY=1  for a packaged program: nothing on the DLL search path (an
#                     empty WINEPATH), so that a DLL missing from its folder makes it fail
# Wine does not import Unix variables named QT_*, so they are set again inside cmd;
# QT_FORCE_STDERR_LOGGING=1 keeps QtTest's output on the terminal (Wine gives a program
# started from a pipe no console, and QtTest would write to OutputDebugString). Paths with
# blanks are not taken: cmd does not take \" quoting.
set -eu
: "${MRGT_WINE_PREFIX:?MRGT_WINE_PREFIX names the Wine prefix}"
: "${MRGT_WINDOWS_QT:?MRGT_WINDOWS_QT names the Qt for Windows}"
export WINEPREFIX="$MRGT_WINE_PREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko install prompts
dos() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
WINEPATH="$(dos "$MRGT_WINDOWS_QT/bin");$(dos "$runtime");$(dos /usr/x86_64-w64-mingw32/lib)"
[ "${MRGT_WINE_OWN_DLLS_ONLY:-}" != 1 ] || WINEPATH=
export WINEPATH
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    # One start at a time makes the prefix; the others wait for it.
    flock "$WINEPREFIX/.made" wineboot --init >/dev/null 2>&1 || true
fi
pre="set QT_FORCE_STDERR_LOGGING=1&& "
for v in $(env | grep -o '^QT_[A-Za-z0-9_]*=' || true); do
    v=${v%=}; eval "val=\$$v"; pre="${pre}set $v=$val&& "
done
exe=$(dos "$(realpath "$1")"); shift
exec wine cmd /c "${pre}$exe $*"
