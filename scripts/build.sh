#!/usr/bin/env bash
# Configures and builds ZEPA into build/ (both programs land in build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
# A source compiled before with the same flags comes from ccache, where it is installed.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$(command -v ccache || true)" "$@"
cmake --build build --parallel "$(nproc)"
