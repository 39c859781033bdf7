#!/usr/bin/env bash
# No `thread_local` in the program's sources. The Windows build (MinGW-w64 GCC 12) keeps
# thread_local variables in emulated TLS: when a thread ends, the block that holds them is
# freed before their destructors run (GCC bug 80816), so an object with a destructor (a
# QString, a std::string) is destroyed in freed memory and the heap is corrupted; the
# cleanup's work threads crashed that way. What a thread needs of its own is handed to it
# by its caller instead (as a removal's failure reason is).
# Usage: thread-local-objects.sh SOURCE_DIR
set -euo pipefail

source=$1
found=$(cd "$source" && grep -rnwE 'thread_local|_Thread_local|__thread' \
    --include='*.cpp' --include='*.h' app cli core engine log platform sponsor tests bench || true)
if [ -n "$found" ]; then
    echo "FAIL: thread_local in the sources (its destructor runs in freed memory on Windows):" >&2
    echo "$found" >&2
    exit 1
fi
echo "no thread_local in the sources"
