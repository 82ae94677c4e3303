#!/usr/bin/env bash
# Installs what the arm64 cross build (scripts/build-cross.sh arm64) needs on a Debian
# 12 machine of another architecture: Debian's cross toolchain, user-mode
# emulation for the tests, and the :arm64 libraries the plug-in, its tests and
# the package's Depends are built against. scripts/setup.sh runs it. It adds arm64
# to dpkg's architectures, and since libc6:arm64 must be the same version as the
# system's libc6, installing it can upgrade the system's libc6. Idempotent; run
# as root or through sudo.
set -euo pipefail

native=(crossbuild-essential-arm64 qemu-user-static dpkg-dev)
foreign=(libc6-dev libstdc++6 libgcc-s1
         libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
         libxcursor-dev libxcomposite-dev libxrender-dev libpng-dev libjpeg-dev zlib1g-dev
         libexpat1-dev libgtest-dev lv2-dev liblilv-dev libxtst-dev)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
if ! dpkg --print-foreign-architectures | grep -qx arm64 && [ "$(dpkg --print-architecture)" != arm64 ]; then
    $SUDO dpkg --add-architecture arm64
fi

missing=()
for p in "${native[@]}" "${foreign[@]/%/:arm64}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "setup-arm64: all packages present"
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
