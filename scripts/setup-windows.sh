#!/usr/bin/env bash
# Installs what the Windows x64 cross build (scripts/build-cross.sh windows)
# needs on a Debian 12 amd64 machine: the MinGW-w64 toolchain with posix
# threads, MinGW's zlib, Wine to run the tests and the programs the build runs,
# NSIS for installers and zip. libpng and libjpeg, which Debian has no MinGW
# build of, are built from their Debian sources into the build folder
# (scripts/build-windows-deps.sh). scripts/setup.sh runs it. Idempotent; run as
# root or through sudo.
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
          mingw-w64-tools libz-mingw-w64-dev wine wine64 nsis zip dpkg-dev)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "setup-windows: all packages present"
    exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
