#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to ZEPA on the bundled demo:
# installs what is missing, builds, lays out the demo and starts it.
#   bash scripts/run-demo.sh              normal mode
#   bash scripts/run-demo.sh --classroom  classroom mode (grade, class and name chooser)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
program=$(bash scripts/layout-demo.sh "$@" | tail -n 1)

xvfb_pid=
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No screen here: start a virtual one so that the program still runs (screenshots with
    # `DISPLAY=:77 import -window root shot.png`).
    Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=:77
    sleep 1
    echo "No display found: ZEPA runs on the virtual display :77."
fi
cd "$(dirname "$program")"
status=0
"./$(basename "$program")" || status=$?
[ -n "$xvfb_pid" ] && kill "$xvfb_pid"
exit $status
