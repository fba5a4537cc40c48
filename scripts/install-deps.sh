#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ZEPA need.
# Runs as root (or through sudo); does nothing when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config git
    qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libgl-dev
    libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libjpeg-dev libopencv-dev imagemagick
    xvfb xauth xdotool x11-utils
    fonts-noto-cjk
    clang clang-format-14 clang-tidy-14 libclang-rt-14-dev cppcheck
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
