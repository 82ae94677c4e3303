#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the
# benchmarks need, and on a machine that is not arm64 the arm64 cross build's
# (scripts/setup-arm64.sh, which adds the arm64 architecture to dpkg and can
# upgrade the system's libc6 to match libc6:arm64), and on amd64 the Windows
# cross build's (scripts/setup-windows.sh). Idempotent; run as root (or
# through sudo) on Debian 12. Nothing else changes the system: the tests
# install nothing.
set -euo pipefail

packages=(
    build-essential cmake ccache pkg-config
    juce-modules-source
    libexpat1-dev
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    fonts-dejavu-core
    xvfb xauth
    lv2-dev lilv-utils liblilv-dev libxtst-dev jalv jackd2 ardour xdotool x11-utils x11-xserver-utils
    dpkg-dev xsltproc librsvg2-bin
    lintian desktop-file-utils appstream sordi
    dragonfly-reverb-lv2
    python3 ecasound gstreamer1.0-tools gstreamer1.0-plugins-bad gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
else
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        SUDO="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "$(dpkg --print-architecture)" != arm64 ]; then
    "$(dirname "$0")/setup-arm64.sh"
fi
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    "$(dirname "$0")/setup-windows.sh"
fi
