#!/usr/bin/env bash
# Cross-builds for another Debian architecture (arm64) or for Windows x64 in
# ./build-<arch>, with the CMake toolchain file cmake/<triplet>.cmake. arm64
# takes Debian's cross toolchain and the :arm64 libraries (scripts/setup-arm64.sh),
# and its tests and the programs the build runs itself go through qemu's
# user-mode emulation. windows takes MinGW-w64 (scripts/setup-windows.sh) and
# the libraries scripts/build-windows-deps.sh builds into build-windows/deps,
# and runs its programs under Wine, in a Wine prefix in build-windows/wine.
#   scripts/build-cross.sh arm64|windows [--target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:?usage: scripts/build-cross.sh <debian-arch>|windows [cmake --build arguments]}"
shift
jobs="${JOBS:-$(nproc)}"
build="build-$arch"
if [ "$arch" = windows ]; then
    toolchain=cmake/x86_64-w64-mingw32.cmake
    export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all
    scripts/build-windows-deps.sh "$build/deps"
else
    toolchain="cmake/$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null).cmake"
fi
[ -f "$toolchain" ] || { echo "build-cross: no toolchain file $toolchain" >&2; exit 1; }
# The benchmarks are timed on the machine itself, not under emulation; Wine
# runs the Windows build's natively, beside the Linux build's.
benchmarks=OFF
[ "$arch" = windows ] && benchmarks=ON
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release --toolchain "$toolchain" -DVELMORA_BUILD_BENCHMARKS=$benchmarks
cmake --build "$build" -j "$jobs" "$@"
