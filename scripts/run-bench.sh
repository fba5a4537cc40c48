#!/usr/bin/env bash
# Installs the benchmarks' yardsticks (OpenCV, ImageMagick, cjpeg, Google Benchmark), builds and
# runs every benchmark, printing its figures. Benchmarks are never part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --bench
bash scripts/build.sh
status=0
for bench in build/bin/bench_*; do
    [ -x "$bench" ] || continue
    echo "=== $(basename "$bench")"
    "$bench" </dev/null || status=$?
done
exit $status
