#!/usr/bin/env bash
# Runs every benchmark (bench/bench-*.sh) against the given build folder.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
shopt -s nullglob
for script in "$here"/bench-*.sh; do
    echo "== $(basename "$script" .sh)"
    "$script" "$build"
    echo
done
