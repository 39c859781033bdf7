#!/usr/bin/env bash
# One log save against the log's length: one run's lines (20, and 20,000) appended to logs of
# 10,000 and of 1,000,000 earlier lines with AppendLogLines, beside the former whole-file
# rewrite and `cat >>` on the same files. Fails when the save to the long log takes more than
# twice the save to the short one.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/bench-logsave.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/logsave" "$work"
