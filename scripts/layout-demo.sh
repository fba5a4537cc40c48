#!/usr/bin/env bash
# Lays out the bundled demo beside a copy of the built program, the way a school copies
# ZEPA to a disk: run/demo/ holds the material, VUNO/ with the stand-in environment, and
# the program file. With --classroom the program file is named "_zepa" (classroom mode).
set -euo pipefail
cd "$(dirname "$0")/.."
program=zepa
[ "${1:-}" = "--classroom" ] && program=_zepa
target=run/demo
mkdir -p "$target"
# Copy the material without replacing what pupils saved in an earlier run.
cp -r --no-clobber demo/. "$target/"
rm -f "$target/zepa" "$target/_zepa"
cp build/bin/zepa "$target/$program"
cp build/bin/vuno "$target/VUNO/vuno.exe"
echo "$PWD/$target/$program"
