#!/usr/bin/env bash
# Cross-builds for another Debian architecture (today arm64) in ./build-<arch>,
# with Debian's cross toolchain and the :<arch> libraries (scripts/setup-arm64.sh)
# and the CMake toolchain file cmake/<multiarch triplet>.cmake. The tests and the
# programs the build runs itself go through qemu's user-mode emulation.
#   scripts/build-cross.sh arm64 [--target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
arch="${1:?usage: scripts/build-cross.sh <debian-arch> [cmake --build arguments]}"
shift
jobs="${JOBS:-$(nproc)}"
toolchain="cmake/$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null).cmake"
[ -f "$toolchain" ] || { echo "build-cross: no toolchain file $toolchain" >&2; exit 1; }
# The benchmarks are timed on the machine itself, not under emulation.
cmake -S . -B "build-$arch" -DCMAKE_BUILD_TYPE=Release --toolchain "$toolchain" -DVELMORA_BUILD_BENCHMARKS=OFF
cmake --build "build-$arch" -j "$jobs" "$@"
