#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to every test: installs what is missing,
# builds (warnings are errors) and runs the unit, window and end-to-end tests. The
# end-to-end tests start their own virtual display (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DZEPA_WERROR=ON
cd build
ctest --output-on-failure --timeout 600 </dev/null
# ---- gates beyond the tests: format, static analysis, sanitizer build, short fuzz runs ----
bash ../scripts/run-gates.sh
