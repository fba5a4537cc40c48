#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing ZEPA need; with --bench
# also what the benchmarks compare against. Runs as root, or elevates through sudo when
# it is not root; does nothing when everything is already there.
#   bash scripts/install-deps.sh          build, run and test
#   bash scripts/install-deps.sh --bench  and the benchmarks' yardsticks
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config git ccache
    qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libgl-dev
    libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-res0-dev
    libgtest-dev libgmock-dev libgumbo-dev
    libjpeg-dev
    libqt6svg6
    qt6-translations-l10n
    libcanberra-dev libcanberra-pulse sound-theme-freedesktop
    xvfb xauth xdotool x11-utils curl
    xclip imagemagick
    samba smbnetfs fuse3
    openbox wine wine64 gcc-mingw-w64-x86-64
    # The window in which the copied folder names what the PC lacks; a GTK program as VUNO.
    zenity mousepad
    mutter xwayland sway dbus-daemon dbus-bin x11-xserver-utils
    xdg-desktop-portal xdg-desktop-portal-wlr grim xdg-desktop-portal-gtk pipewire foot
    fonts-noto-cjk
    patchelf icu-devtools binutils python3-fonttools xorriso zstd squashfs-tools squashfuse fuseiso fuse3 util-linux
    cmark-gfm
    clang clang-format-14 clang-tidy-14 libclang-rt-14-dev cppcheck
)
if [ "${1:-}" = "--bench" ]; then
    # OpenCV, ImageMagick and Pillow serve as yardsticks for the bitmap benchmarks, cjpeg
    # for the region capture's JPEG; strace counts the calls on a share.
    packages+=(libbenchmark-dev libopencv-dev python3-pil libjpeg-turbo-progs strace)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "These packages are missing and sudo is not installed; install them as root:" >&2
        echo "  apt-get install ${missing[*]}" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
