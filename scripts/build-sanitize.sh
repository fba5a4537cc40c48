#!/usr/bin/env bash
# Configures and builds the sanitizer build in build-sanitize/: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the standard library's and Qt's assertions on, and the libFuzzer
# targets. Builds only the targets named (default: the unit tests and the fuzz targets), never
# the browser.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(unit_tests fuzz_all)
# A source compiled before with the same flags comes from ccache, where it is installed.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DZEPA_FUZZ=ON -DZEPA_BUILD_BENCH=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" >/dev/null
cmake --build build-sanitize --parallel "$(nproc)" --target "${targets[@]}"
