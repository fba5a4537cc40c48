#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to every test: installs what is missing,
# builds (warnings are errors) and runs the unit, window and end-to-end tests. The
# end-to-end tests start their own virtual display (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DZEPA_WERROR=ON
cd build
# The tests run side by side: each end-to-end test picks its own display, port and folders and
# spends most of its time waiting for a window or a file, so twice as many as there are cores
# keep the processors busy.
ctest --output-on-failure --timeout 600 --parallel "$(($(nproc) * 2))" </dev/null
# ---- gates beyond the tests: format, static analysis, sanitizer build, short fuzz runs ----
bash ../scripts/run-gates.sh
