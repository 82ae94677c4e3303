#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the
# benchmarks need. Idempotent; run as root (or through sudo) on Debian 12.
set -euo pipefail

packages=(
    build-essential cmake ccache pkg-config
    juce-modules-source
    libexpat1-dev
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev
    fonts-dejavu-core
    xvfb xauth
    lv2-dev lilv-utils
    dpkg-dev xsltproc librsvg2-bin
    lintian desktop-file-utils appstream sordi
    dragonfly-reverb-lv2
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
