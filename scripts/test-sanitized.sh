#!/usr/bin/env bash
# Builds the plug-in and every test with AddressSanitizer and UBSan in
# ./build-asan and runs the whole suite there. Slow; not part of scripts/test.sh.
# The realtime-watch tests skip: their libc interposers cannot run beside the
# sanitizers' own.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
    -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_BUILD_TOOLS=OFF
cmake --build build-asan -j "$jobs" "$@"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
(cd build-asan && xvfb-run -a ctest --output-on-failure)
